#!/usr/bin/env python3
"""Draws the tutorial's example pictures: small 4 x 4 boards in the game's look, with dice,
ticks, crosses, highlighted lines and multiplier badges. No text: SDL2_image cannot draw it, so
digits are strokes. The special dice reuse the game's own symbols. Writes
assets/sprites/tutorial_*.svg; run it again after changing a picture here.
Usage: tools/tutorial_pictures.py"""
import os
import re

SP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'sprites') + os.sep
# Spaces of 0.8 units (100 px to the unit, like every sprite), a frame of 0.16 around them.
S=80; M=16; N=4; W=S*N+2*M
COL={'r':'#DD4747','b':'#1D9ACA','g':'#2AAD1E','p':'#953FC9','o':'#ED7D37','k':'#1F2A3C','l':'#F1EEE5'}
SIDE={'r':'#a33232','b':'#13709a','g':'#1d7d14','p':'#6a2b91','o':'#b85b22','k':'#111824','l':'#bdb7a9'}
PIPS={1:[(1,1)],2:[(2,0),(0,2)],3:[(2,0),(1,1),(0,2)],4:[(0,0),(2,0),(0,2),(2,2)],
 5:[(0,0),(2,0),(1,1),(0,2),(2,2)],6:[(0,0),(0,1),(0,2),(2,0),(2,1),(2,2)],
 7:[(0,0),(0,1),(0,2),(2,0),(2,1),(2,2),(1,1)],8:[(x,y) for x in range(3) for y in range(3) if (x,y)!=(1,1)],
 9:[(x,y) for x in range(3) for y in range(3)]}
# The drawing of one of the game's sprites, without its <svg> wrapper and comments.
def inner(name):
    s=open(SP+name+'.svg').read()
    s=re.sub(r'<svg[^>]*>','',s); s=s.replace('</svg>',''); s=re.sub(r'<!--.*?-->','',s,flags=re.S)
    return s.strip()
def pos(c,r): return M+c*S, M+r*S
def frame():
    return (f'<rect x="0" y="0" width="{W}" height="{W}" rx="22" fill="#130b15"/>'
            f'<rect x="4" y="4" width="{W-8}" height="{W-8}" rx="19" fill="#4a3d52"/>'
            f'<rect x="9" y="10" width="{W-18}" height="{W-20}" rx="14" fill="#33293a"/>'
            f'<rect x="{M-3}" y="{M-3}" width="{N*S+6}" height="{N*S+6}" rx="8" fill="#1b1720"/>')
def space(c,r):
    x,y=pos(c,r); k=S/100
    return (f'<g transform="translate({x} {y}) scale({k})">'
            '<rect x="0" y="0" width="100" height="100" fill="#1b1720"/>'
            '<rect x="3" y="3" width="94" height="94" rx="10" fill="#2e2a35"/>'
            '<rect x="3" y="3" width="94" height="91" rx="10" fill="#36323e"/>'
            '<rect x="8" y="8" width="84" height="84" rx="7" fill="#46424f"/>'
            '<path d="M8 20 Q8 8 20 8 L80 8 Q92 8 92 20" fill="none" stroke="#5a5664" stroke-width="1.6"/></g>')
def body(color):
    f=COL[color]; sd=SIDE[color]
    return ('<rect x="2" y="4" width="96" height="96" rx="21" fill="#000000" fill-opacity="0.25"/>'
            f'<rect x="7" y="7" width="86" height="86" rx="15.5" fill="{sd}"/>'
            f'<rect x="8.5" y="8.5" width="83" height="80" rx="14" fill="{f}"/>'
            '<path d="M16 30 Q17 17 30 16 L42 16 Q24 20 20 36 Z" fill="#ffffff" fill-opacity="0.35"/>')
# A die on space (c, r), drawn at 0.9 of the space as the game draws it; `lift` raises it
# over a shadow (the die being dropped), `alpha` below 1 veils it (a drop that is refused).
def die(c,r,color,value=0,alpha=1.0,lift=0,special=None,digit=None):
    x,y=pos(c,r); k=S/100*0.9; off=S*0.05
    g=f'<g transform="translate({x+off} {y+off-lift}) scale({k})">'
    if lift:
        g=(f'<g transform="translate({x+off} {y+off}) scale({k})"><rect x="6" y="10" width="88" height="88" rx="18" fill="#000000" fill-opacity="0.35"/></g>')+g
    parts=body(color)
    if special:
        parts+=inner(special)
        if digit: parts+=glyph(digit,50,51,2.0,'#4C5666',7)
    else:
        pc='#1F2A3C' if color=='l' else '#ffffff'
        for (px,py) in PIPS[value]:
            cx=28.5+21.5*px; cy=28.5+21.5*py
            parts+=f'<circle cx="{cx}" cy="{cy-1}" r="8.6" fill="{pc}"/>'
    if alpha<1:
        # a ghost: the same die over a darker veil, so it reads as not placed
        parts+=f'<rect x="7" y="7" width="86" height="86" rx="15.5" fill="#130b15" fill-opacity="{1-alpha}"/>'
    return g+parts+'</g>'
def ring(c,r,color,dash=False):
    x,y=pos(c,r); d=' stroke-dasharray="7 6"' if dash else ''
    return (f'<rect x="{x+3}" y="{y+3}" width="{S-6}" height="{S-6}" rx="14" fill="none" stroke="#130b15" stroke-width="8" stroke-opacity="0.6"/>'
            f'<rect x="{x+3}" y="{y+3}" width="{S-6}" height="{S-6}" rx="14" fill="none" stroke="{color}" stroke-width="4.5"{d}/>')
GOOD='#7fe36b'; BAD='#ff6b5f'; GREY='#a59cb0'; GOLD='#F2C230'
def tick(cx,cy):
    return (f'<circle cx="{cx}" cy="{cy+2}" r="16" fill="#0b2a08"/><circle cx="{cx}" cy="{cy}" r="15" fill="#2AAD1E" stroke="#0f3a0b" stroke-width="3"/>'
            f'<polyline points="{cx-7},{cy+0.5} {cx-2},{cy+6} {cx+8},{cy-6}" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>')
def cross(cx,cy):
    return (f'<circle cx="{cx}" cy="{cy+2}" r="16" fill="#3a0c12"/><circle cx="{cx}" cy="{cy}" r="15" fill="#d9473f" stroke="#3a0c12" stroke-width="3"/>'
            f'<path d="M{cx-6} {cy-6} L{cx+6} {cy+6} M{cx+6} {cy-6} L{cx-6} {cy+6}" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>')
def corner(c,r): x,y=pos(c,r); return x+S-8, y+8
# An outline around a whole row or column.
def line(cells,color=GOLD):
    cs=[c for c,_ in cells]; rs=[r for _,r in cells]
    x0,y0=pos(min(cs),min(rs)); x1,y1=pos(max(cs),max(rs)); x1+=S; y1+=S
    return (f'<rect x="{x0-1}" y="{y0-1}" width="{x1-x0+2}" height="{y1-y0+2}" rx="16" fill="none" stroke="#130b15" stroke-width="10" stroke-opacity="0.6"/>'
            f'<rect x="{x0-1}" y="{y0-1}" width="{x1-x0+2}" height="{y1-y0+2}" rx="16" fill="none" stroke="{color}" stroke-width="5"/>')
def star(cx,cy,r,color=GOLD):
    q=r*0.3
    return f'<polygon points="{cx},{cy-r} {cx+q},{cy-q} {cx+r},{cy} {cx+q},{cy+q} {cx},{cy+r} {cx-q},{cy+q} {cx-r},{cy} {cx-q},{cy-q}" fill="{color}"/>'
def bursts(cells):
    out=''
    for i,(c,r) in enumerate(cells):
        x,y=pos(c,r)
        out+=star(x+S-10,y+12,9 if i%2 else 7,'#ffffff' if i%2 else GOLD)+star(x+12,y+S-14,5,GOLD)
    return out
# Digits as strokes (no text in our pictures): drawn in a 20 x 28 box around (0, 0).
DIG={'2':'M-8 -7 Q-8 -14 0 -14 Q8 -14 8 -7 Q8 -1 -8 14 L9 14',
     '3':'M-8 -11 Q-3 -15 2 -14 Q9 -12 7 -5 Q5 0 -1 0 Q9 1 8 8 Q6 15 -2 14 Q-6 14 -9 11',
     'x':'M-6 -4 L6 8 M6 -4 L-6 8'}
def glyph(ch,cx,cy,k,color,w):
    return f'<path d="{DIG[ch]}" transform="translate({cx} {cy}) scale({k})" fill="none" stroke="{color}" stroke-width="{w/k}" stroke-linecap="round" stroke-linejoin="round"/>'
def badge(cx,cy,text,fill='#ED7D37',dark='#6e3210'):
    w=34+22*len(text)
    s=(f'<rect x="{cx-w/2}" y="{cy-20}" width="{w}" height="44" rx="22" fill="{dark}"/>'
       f'<rect x="{cx-w/2}" y="{cy-22}" width="{w}" height="42" rx="21" fill="{fill}" stroke="{dark}" stroke-width="3"/>')
    x=cx-(len(text)-1)*11
    for ch in text:
        s+=glyph(ch,x,cy-1,1.0 if ch!='x' else 1.0,'#ffffff',5.5); x+=22
    return s
def scaled(svg,cx,cy,k):
    return f'<g transform="translate({cx} {cy}) scale({k}) translate({-cx} {-cy})">{svg}</g>'
def reroll(cx,cy):
    return (f'<circle cx="{cx}" cy="{cy+2}" r="21" fill="#0b3a52"/><circle cx="{cx}" cy="{cy}" r="20" fill="#1D9ACA" stroke="#0b3a52" stroke-width="3"/>'
            f'<path d="M{cx+9} {cy-5} A10 10 0 1 0 {cx+9} {cy+6}" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>'
            f'<polygon points="{cx+3},{cy-9} {cx+14},{cy-13} {cx+12},{cy-1}" fill="#ffffff" stroke="#ffffff" stroke-width="2" stroke-linejoin="round"/>')
# One picture: the framed board, its spaces, the dice, then the marks over them.
def picture(name,comment,dice,over=''):
    body_=''.join(space(c,r) for r in range(N) for c in range(N))
    svg=(f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {W} {W}" width="{W}" height="{W}">\n'
         f'  <!-- {comment} -->\n  {frame()}\n  {body_}\n  {"".join(dice)}\n  {over}\n</svg>\n')
    open(SP+name+'.svg','w').write(svg)

picture('tutorial_place_ok','A drop that fits: the die above shares its value, the one on the left its colour',
  [die(2,0,'o',6),die(3,0,'o',1),die(3,3,'p',2),die(1,1,'b',3),die(0,2,'r',5),die(1,2,'r',3,lift=5)],
  ring(1,1,GOOD)+ring(0,2,GOOD)+tick(*corner(1,2)))
picture('tutorial_place_no','A drop that does not fit: the die on the right shares neither colour nor value',
  [die(2,0,'o',6),die(3,0,'o',1),die(3,3,'p',2),die(1,1,'b',3),die(2,2,'g',6),die(1,2,'r',3,alpha=0.55,lift=5)],
  ring(1,1,GOOD)+ring(2,2,BAD)+cross(*corner(1,2)))
picture('tutorial_place_diagonal','Diagonal dice are ignored: only the die below counts, and it shares the colour',
  [die(0,1,'o',5),die(2,1,'p',1),die(2,3,'r',6),die(1,3,'b',4),die(3,0,'g',3),die(1,2,'b',2,lift=5)],
  ring(0,1,GREY,True)+ring(2,1,GREY,True)+ring(2,3,GREY,True)+ring(1,3,GOOD)+tick(*corner(1,2)))
row=[(0,2),(1,2),(2,2),(3,2)]
picture('tutorial_clear_row','A full row shatters',
  [die(0,2,'g',1),die(1,2,'g',5),die(2,2,'p',5),die(3,2,'p',3),die(0,1,'g',2),die(3,3,'p',4),die(2,0,'r',6)],
  line(row)+bursts(row))
col=[(1,0),(1,1),(1,2),(1,3)]
picture('tutorial_clear_column','A full column shatters',
  [die(1,0,'r',2),die(1,1,'r',6),die(1,2,'b',6),die(1,3,'b',1),die(0,0,'r',4),die(2,3,'b',3),die(3,1,'o',5)],
  line(col)+bursts(col))
row=[(0,1),(1,1),(2,1),(3,1)]
picture('tutorial_same_value','A row of one value: the multiplier doubles',
  [die(0,1,'r',4),die(1,1,'b',4),die(2,1,'o',4),die(3,1,'g',4),die(0,2,'r',1),die(3,3,'g',6)],
  line(row)+bursts(row)+badge(W/2,pos(0,3)[1]+S/2,'x2'))
col=[(2,0),(2,1),(2,2),(2,3)]
picture('tutorial_same_colour','A column of one colour: the multiplier doubles',
  [die(2,0,'p',1),die(2,1,'p',5),die(2,2,'p',3),die(2,3,'p',6),die(1,1,'b',5),die(3,3,'o',6)],
  line(col)+bursts(col)+badge(pos(0,1)[0]+S/2+6,pos(0,1)[1]+S/2,'x2'))
row=[(0,3),(1,3),(2,3),(3,3)]; col=[(0,0),(0,1),(0,2),(0,3)]
picture('tutorial_double_clear','A row and a column at once: triple points and a free reroll',
  [die(0,0,'r',1),die(0,1,'r',2),die(0,2,'o',2),die(0,3,'o',2),die(1,3,'o',5),die(2,3,'b',5),die(3,3,'b',3),die(3,1,'g',4)],
  line(row)+line(col)+bursts(row+col[:3])+badge(pos(1,1)[0]+S/2+4,pos(1,1)[1]+S/2,'x3')+scaled(reroll(pos(2,1)[0]+S/2+8,pos(2,1)[1]+S/2),pos(2,1)[0]+S/2+8,pos(2,1)[1]+S/2,1.5))
picture('tutorial_wildcard','A wildcard fits between dice that share nothing, and never objects to a neighbour',
  [die(0,1,'r',3),die(2,1,'b',5),die(1,0,'g',6),die(3,3,'o',2),die(1,1,'l',special='dice_wildcard',lift=5)],
  ring(0,1,GOOD)+ring(2,1,GOOD)+ring(1,0,GOOD)+tick(*corner(1,1)))
row=[(0,2),(1,2),(2,2),(3,2)]
picture('tutorial_countdown','A countdown die holds a full row back until its count runs out',
  [die(0,2,'g',4),die(1,2,'l',special='dice_countdown',digit='2'),die(2,2,'g',1),die(3,2,'r',1),die(0,0,'b',3),die(3,3,'r',5)],
  line(row,BAD)+scaled(cross(W-M-6,pos(0,2)[1]+6),W-M-6,pos(0,2)[1]+6,1.3))
cells=[(0,0),(1,0),(3,0),(0,1),(2,2),(3,2),(1,3),(3,3)]
picture('tutorial_clear_all','A clear-all die shatters every die on the board',
  [die(0,0,'r',2),die(1,0,'r',5),die(3,0,'b',4),die(0,1,'o',2),die(2,2,'p',6),die(3,2,'p',1),die(1,3,'g',3),die(3,3,'g',4),
   die(1,1,'l',special='dice_clear_all',lift=5)],
  ''.join(f'<circle cx="{pos(1,1)[0]+S/2}" cy="{pos(1,1)[1]+S/2}" r="{rr}" fill="none" stroke="{GOLD}" stroke-width="{w}" stroke-opacity="{o}"/>' for rr,w,o in ((62,5,0.9),(110,4,0.6),(165,3,0.35)))+bursts(cells))
