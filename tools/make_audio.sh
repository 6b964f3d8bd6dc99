#!/usr/bin/env bash
# Builds every sound of the game with sox: the two music loops and the seven cues, as OGG Vorbis
# in assets/audio, and each again as MP3 beside it for browsers that cannot decode Vorbis. Needs
# Debian's sox, libsox-fmt-all and lame (installed when missing). Usage: tools/make_audio.sh
#
# The loops are rendered twice end to end and the second pass is kept: the ringing notes and the
# reverb of the last bars then spill into the first ones exactly as they do when the track wraps,
# so the loop point has no seam.
#
# MP3 cannot hold a sound on its own: the encoder puts about 25 ms of lead-in before the first
# sample and pads the last frame, and a player that loops the whole decoded file stutters. lame
# writes the lengths of both into the file's first frame, and decoders that read it (browsers do)
# give back exactly the samples that went in, so the MP3 loops are as gapless as the OGG ones.
# sox's own MP3 writer leaves that frame out, so sox renders and lame encodes.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2086
ozrith_install_packages $OZRITH_ASSET_PACKAGES
if ! command -v sox >/dev/null; then
    echo "sox is missing: apt-get install sox libsox-fmt-all" >&2
    exit 1
fi
if ! command -v lame >/dev/null; then
    echo "lame is missing: apt-get install lame" >&2
    exit 1
fi

OUT=assets/audio
RATE=44100
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# -R keeps the noise generators repeatable, so the same script gives the same files.
SOX=(sox -R -V2)
# Every sox call goes through here: any clipping is a mistake in the gains, not something to
# hear later.
run() {
    local err
    err=$("${SOX[@]}" "$@" 2>&1 >/dev/null) || { echo "$err" >&2; exit 1; }
    if grep -q -i "clip" <<<"$err"; then
        echo "clipping in: sox $*" >&2
        echo "$err" >&2
        exit 1
    fi
}

# Writes WAV as OUT/NAME.ogg at Vorbis quality Q and as OUT/NAME.mp3 at lame's VBR level V.
#   encode WAV NAME Q V
encode() {
    run "$1" -C "$3" "$OUT/$2.ogg"
    lame --quiet --noreplaygain -V "$4" "$1" "$OUT/$2.mp3"
}

# Note name (A4, C#5, Bb2) to semitones from A4, the form sox's synth takes as %N.
semis() {
    local name=$1 letter=${1:0:1} rest=${1:1} base acc=0
    case $letter in
        C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;;
        G) base=-2 ;; A) base=0 ;; B) base=2 ;;
        *) echo "bad note $name" >&2; exit 1 ;;
    esac
    case $rest in
        \#*) acc=1; rest=${rest:1} ;;
        b*) acc=-1; rest=${rest:1} ;;
    esac
    echo $((base + acc + 12 * (rest - 4)))
}

# ---- instruments: each writes OUT.wav for one note, delayed by OFFSET samples -----------------
# Arguments: out-file note offset-samples.

# A music-box tine: a sine with two faint overtones and an exponential-like decay.
inst_musicbox() {
    local n
    n=$(semis "$2")
    run -r $RATE -c 3 -n "$1" synth 1.6 sine %$n sine %$((n + 12)) sine %$((n + 19)) \
        remix 1v0.75,2v0.18,3v0.05 fade l 0.003 1.6 1.58 pad "$3"s
}

# A small glass bell an octave up, for the sparse counter-line.
inst_bell() {
    local n
    n=$(semis "$2")
    run -r $RATE -c 3 -n "$1" synth 2.2 sine %$n sine %$((n + 12)).3 sine %$((n + 28)) \
        remix 1v0.6,2v0.25,3v0.08 fade l 0.002 2.2 2.18 pad "$3"s
}

# A plucked string, softened so it sits under the dice sounds.
inst_pluck() {
    local n
    n=$(semis "$2")
    run -r $RATE -n "$1" synth 0.9 pluck %$n lowpass 2600 fade l 0.002 0.9 0.85 pad "$3"s
}

# A round bass note: sine plus a quiet octave so small speakers still hint at it.
inst_bass() {
    local n
    n=$(semis "$2")
    run -r $RATE -c 2 -n "$1" synth 1.2 sine %$n triangle %$((n + 12)) remix 1v0.7,2v0.25 \
        fade h 0.01 1.2 1.0 pad "$3"s
}

# A short plucked bass for the livelier game loop.
inst_pluckbass() {
    local n
    n=$(semis "$2")
    run -r $RATE -c 2 -n "$1" synth 0.32 pluck %$n sine %$n remix 1v0.45,2v0.5 lowpass 1200 \
        fade q 0.003 0.32 0.25 pad "$3"s
}

# A held chord (notes joined by "+"), lowpassed and slowly swelling; rings on past its bar.
inst_pad() {
    local notes=(${2//+/ }) len=$4 tones=() n
    for n in "${notes[@]}"; do
        tones+=(triangle %"$(semis "$n")")
    done
    run -r $RATE -c ${#notes[@]} -n "$1" synth "$len" "${tones[@]}" remix - lowpass 900 \
        tremolo 0.5 20 fade h 0.45 "$len" 0.9 pad "$3"s
}

# Percussion: the note argument is ignored.
inst_kick() {
    run -r $RATE -n "$1" synth 0.2 sine 120:45 fade q 0.002 0.2 0.17 lowpass 500 pad "$3"s
}
inst_hat() {
    run -r $RATE -n "$1" synth 0.045 whitenoise gain -6 highpass 7000 \
        fade l 0.001 0.045 0.043 pad "$3"s
}
# Two quick clicks of hollow wood: a rattle of bones, for the spooky side of playful.
inst_bones() {
    run -r $RATE -c 2 -n "$1" synth 0.06 sine 1250:900 pinknoise remix 1v0.6,2v0.3 gain -3 \
        bandpass 1300 900 fade l 0.001 0.06 0.058 repeat 1 pad "$3"s
}
inst_snare() {
    run -r $RATE -c 2 -n "$1" synth 0.16 pinknoise sine 210:160 remix 1v0.6,2v0.4 gain -3 \
        bandpass 1800 2400 fade l 0.001 0.16 0.155 pad "$3"s
}

# A length in samples plus extra seconds, as seconds.
seconds() {
    awk "BEGIN { print $1 / $RATE + $2 }"
}

# ---- sequencing ----------------------------------------------------------------------------
# A track is 8 slots (eighth notes) per bar. Each voice is a list of bars, one string per bar
# with 8 space-separated tokens; "." is silence. Drum voices use one 8-character string per bar.

declare -a MIX
# Renders one bar of one voice into the current MIX list.
#   voice_notes NAME INSTRUMENT GAIN SLOT "tok tok ..."  (tokens are notes or ".")
voice_notes() {
    local name=$1 inst=$2 gain=$3 slot=$4 tokens=($5) i=0 t f
    for t in "${tokens[@]}"; do
        if [ "$t" != "." ]; then
            f=$BAR_DIR/$name-$i.wav
            "inst_$inst" "$f" "$t" $((i * slot))
            MIX+=(-v "$gain" "$f")
        fi
        i=$((i + 1))
    done
}
#   voice_hits NAME INSTRUMENT GAIN SLOT "x..x...." ("x" a hit, "o" a softer one)
voice_hits() {
    local name=$1 inst=$2 gain=$3 slot=$4 pattern=$5 i c f g
    for ((i = 0; i < ${#pattern}; i++)); do
        c=${pattern:i:1}
        [ "$c" = "." ] && continue
        g=$gain
        [ "$c" = "o" ] && g=$(awk "BEGIN { print $gain * 0.55 }")
        f=$BAR_DIR/$name-$i.wav
        "inst_$inst" "$f" - $((i * slot))
        MIX+=(-v "$g" "$f")
    done
}

# Mixes MIX into one file (sox -m wants two inputs at least).
mix_to() {
    local out=$1
    if [ ${#MIX[@]} -eq 0 ]; then
        run -r $RATE -n "$out" trim 0 0.1
    elif [ ${#MIX[@]} -eq 3 ]; then
        run "${MIX[@]}" "$out"
    else
        run -m "${MIX[@]}" "$out"
    fi
}

# Lays BARS bar files end to end twice, adds the room, keeps the second pass and encodes it.
#   assemble NAME BARS BAR_SAMPLES REVERB QUALITY
assemble() {
    local name=$1 bars=$2 barSamples=$3 reverb=$4 quality=$5 k inputs=()
    local loop=$((bars * barSamples))
    for ((k = 0; k < 2 * bars; k++)); do
        inputs+=(-v 1 "|sox $WORK/$name-bar$((k % bars)).wav -p pad $((k * barSamples))s")
    done
    run -m "${inputs[@]}" "$WORK/$name-twice.wav" reverb $reverb
    run "$WORK/$name-twice.wav" "$WORK/$name-loop.wav" trim ${loop}s ${loop}s gain -n -1.5
    encode "$WORK/$name-loop.wav" "$name" "$quality" 5
}

# ---- the title loop: A minor, 90 bpm, a music box over a pad, bones on the off-beats ---------
TITLE_SLOT=14700 # an eighth note at 90 bpm, in samples
TITLE_CHORDS=(A3+C4+E4 F3+A3+C4 D3+F3+A3 E3+G#3+B3 A3+C4+E4 F3+A3+C4 D3+F3+A3 E3+G#3+B3)
TITLE_BASS=(
    "A2 . . . E2 . . ." "F2 . . . C3 . . ." "D2 . . . A2 . . ." "E2 . . . B2 . . ."
    "A2 . . . E2 . . ." "F2 . . . C3 . . ." "D2 . . . A2 . . ." "E2 . . . E2 . G#2 ."
)
TITLE_MELODY=(
    "A4 C5 E5 C5 A5 . E5 ."   "F5 . E5 D5 C5 . A4 ."
    "D5 F5 A5 F5 D6 . A5 ."   "G#5 . B5 . E5 . D5 B4"
    "A4 C5 E5 C5 A5 . E5 ."   "F5 A5 C6 A5 F5 . E5 ."
    "D5 . F5 . A5 . G#5 F5"   "E5 . B4 . G#4 . B4 ."
)
TITLE_BELLS=(
    "A6 . . . . . . ." ". . . . . . . ." "D6 . . . . . . ." ". . . . B5 . . ."
    "A6 . . . . . . ." ". . . . . . . ." "F6 . . . . . . ." "E6 . . . . . . ."
)
TITLE_BONES=(
    "..x...x." "..x...x." "..x...x." "..x..ox." "..x...x." "..x...x." "..x...x." "..x.o.xo"
)
TITLE_HATS=.o.o.o.o
TITLE_KICK=x...x...

title_bars=${#TITLE_MELODY[@]}
for ((b = 0; b < title_bars; b++)); do
    BAR_DIR=$WORK/title-$b
    mkdir -p "$BAR_DIR"
    MIX=()
    # The chord swells through its bar and releases under the next one.
    inst_pad "$BAR_DIR/pad.wav" "${TITLE_CHORDS[b]}" 0 "$(seconds $((8 * TITLE_SLOT)) 0.9)"
    MIX+=(-v 0.16 "$BAR_DIR/pad.wav")
    voice_notes bass bass 0.22 $TITLE_SLOT "${TITLE_BASS[b]}"
    voice_notes melody musicbox 0.26 $TITLE_SLOT "${TITLE_MELODY[b]}"
    voice_notes bells bell 0.10 $TITLE_SLOT "${TITLE_BELLS[b]}"
    voice_hits kick kick 0.18 $TITLE_SLOT "$TITLE_KICK"
    voice_hits bones bones 0.22 $TITLE_SLOT "${TITLE_BONES[b]}"
    voice_hits hats hat 0.06 $TITLE_SLOT "$TITLE_HATS"
    mix_to "$WORK/title_music-bar$b.wav"
done
assemble title_music "$title_bars" $((8 * TITLE_SLOT)) "45 50 70" 3

# ---- the game loop: D minor, 120 bpm, plucked melody, bouncing bass, a busier kit ------------
GAME_SLOT=11025 # an eighth note at 120 bpm
GAME_CHORDS=(
    D3+F3+A3 D3+F3+Bb3 D3+G3+Bb3 C#3+E3+A3 D3+F3+A3 D3+F3+Bb3 D3+G3+Bb3 C#3+E3+A3
    D3+F3+A3 D3+F3+Bb3 D3+G3+Bb3 C#3+E3+A3 D3+F3+A3 D3+F3+Bb3 D3+G3+Bb3 C#3+E3+A3
)
GAME_ROOTS=(D2 Bb1 G2 A2 D2 Bb1 G2 A2 D2 Bb1 G2 A2 D2 Bb1 G2 A2)
GAME_MELODY=(
    "A4 D5 F5 D5 A5 . F5 D5"    "Bb4 D5 F5 D5 Bb5 . A5 F5"
    "G4 Bb4 D5 G5 F5 . D5 Bb4"  "C#5 . E5 . A5 G5 E5 C#5"
    "D5 . A5 . F5 E5 D5 ."      "D5 F5 Bb5 . A5 F5 D5 ."
    "G5 . F5 D5 E5 . C#5 ."     "E5 . A4 . C#5 . E5 ."
    "F5 E5 D5 E5 F5 A5 D6 ."    "D6 . Bb5 . F5 . D5 ."
    "Bb5 A5 G5 A5 Bb5 . D6 ."   "C#6 . A5 . E5 . C#5 ."
    "D5 F5 A5 D6 A5 F5 D5 F5"   "Bb4 D5 F5 Bb5 F5 D5 Bb4 D5"
    "G4 Bb4 D5 G5 Bb5 . G5 ."   "A4 . C#5 . E5 . G5 ."
)
GAME_BELLS=(
    ". . . . . . . ." ". . . . . . . ." ". . . . . . . ." ". . . . . . . ."
    "D6 . . . . . . ." "F6 . . . . . . ." "G6 . . . . . . ." "E6 . . . A6 . . ."
    ". . . . . . . ." ". . . . . . . ." ". . . . . . . ." ". . . . . . . ."
    "A6 . . . . . . ." "Bb6 . . . . . . ." "D7 . . . . . . ." "C#7 . . . E7 . . ."
)
GAME_KICK=("x...x..." "x...x..x" "x...x..." "x...x.x." "x...x..." "x...x..x" "x...x..." "x..xx.x."
    "x...x..." "x...x..x" "x...x..." "x...x.x." "x...x..." "x...x..x" "x...x..." "x.x.x.xx")
GAME_SNARE=("..x...x." "..x...x." "..x...x." "..x...xo" "..x...x." "..x...x." "..x...x." "..x..oxo"
    "..x...x." "..x...x." "..x...x." "..x...xo" "..x...x." "..x...x." "..x...x." "..x.oxox")
GAME_HATS=xoxoxoxo
GAME_BONES=(".......x" "........" ".......x" "........" ".......x" "........" ".....x.x" "........"
    ".......x" "........" ".......x" "........" ".......x" "........" ".....x.x" "........")

game_bars=${#GAME_MELODY[@]}
for ((b = 0; b < game_bars; b++)); do
    BAR_DIR=$WORK/game-$b
    mkdir -p "$BAR_DIR"
    MIX=()
    inst_pad "$BAR_DIR/pad.wav" "${GAME_CHORDS[b]}" 0 "$(seconds $((8 * GAME_SLOT)) 0.9)"
    MIX+=(-v 0.12 "$BAR_DIR/pad.wav")
    root=${GAME_ROOTS[b]}
    octave=${root: -1}
    up=${root%?}$((octave + 1))
    voice_notes bass pluckbass 0.26 $GAME_SLOT "$root $up $root $up $root $up $root $up"
    voice_notes melody pluck 0.30 $GAME_SLOT "${GAME_MELODY[b]}"
    voice_notes bells bell 0.08 $GAME_SLOT "${GAME_BELLS[b]}"
    voice_hits kick kick 0.24 $GAME_SLOT "${GAME_KICK[b]}"
    voice_hits snare snare 0.16 $GAME_SLOT "${GAME_SNARE[b]}"
    voice_hits hats hat 0.07 $GAME_SLOT "$GAME_HATS"
    voice_hits bones bones 0.20 $GAME_SLOT "${GAME_BONES[b]}"
    mix_to "$WORK/game_music-bar$b.wav"
done
assemble game_music "$game_bars" $((8 * GAME_SLOT)) "35 50 60" 3

# ---- the cues --------------------------------------------------------------------------------
CUE=$WORK/cues
mkdir -p "$CUE"
# Finishes a cue: peak at GAIN dBFS, a few milliseconds of fade so nothing clicks at the end.
finish_cue() {
    local name=$1 gain=$2
    run "$CUE/$name-raw.wav" "$CUE/$name.wav" gain -n "$gain" fade 0 -0 0.005
    encode "$CUE/$name.wav" "$name" 4 4
}

# roll: dice tumbling out of the hand, knocks that come closer together and fade.
MIX=()
knock=0
for at in 0.000 0.060 0.125 0.175 0.225 0.262 0.300 0.330; do
    run -r $RATE -c 2 -n "$CUE/knock$knock.wav" synth 0.035 pinknoise \
        sine $((700 - knock * 25)):$((420 - knock * 10)) remix 1v0.5,2v0.5 gain -3 \
        bandpass 2200 2600 fade l 0.001 0.035 0.033 pad "$at"
    MIX+=(-v "$(awk "BEGIN { print 0.9 - $knock * 0.09 }")" "$CUE/knock$knock.wav")
    knock=$((knock + 1))
done
mix_to "$CUE/roll-raw.wav"
finish_cue roll -3

# pickup: a light upward blip, as if the die were lifted off the felt.
run -r $RATE -c 2 -n "$CUE/pickup-raw.wav" synth 0.11 sine 520:980 triangle 1040:1960 \
    remix 1v0.8,2v0.2 fade q 0.004 0.11 0.07
finish_cue pickup -4

# place: a die set down on stone, a short dull knock.
run -r $RATE -c 2 -n "$CUE/place-raw.wav" synth 0.16 sine 190:70 brownnoise \
    remix 1v0.85,2v0.3 gain -3 lowpass 900 fade q 0.002 0.16 0.14
finish_cue place -2

# shatter: a crack of noise with a spray of glassy ringing above it.
MIX=()
run -r $RATE -n "$CUE/crack.wav" synth 0.35 whitenoise gain -6 highpass 1500 fade l 0.001 0.35 0.34
MIX+=(-v 0.55 "$CUE/crack.wav")
i=0
for hit in "2637 0.000" "3322 0.018" "4186 0.034" "2960 0.055" "3729 0.080"; do
    read -r f at <<<"$hit"
    run -r $RATE -c 2 -n "$CUE/glass$i.wav" synth 0.4 sine "$f" \
        sine "$(awk "BEGIN { print $f * 2.76 }")" remix 1v0.7,2v0.3 fade l 0.001 0.4 0.39 pad "$at"
    MIX+=(-v 0.22 "$CUE/glass$i.wav")
    i=$((i + 1))
done
mix_to "$CUE/shatter-raw.wav"
finish_cue shatter -3

# popup: a quick rising major chime for a special move, with a little room around it.
MIX=()
i=0
for hit in "%3 0.00" "%7 0.07" "%10 0.14" "%15 0.21"; do # C5 E5 G5 C6 above A4
    read -r f at <<<"$hit"
    run -r $RATE -c 2 -n "$CUE/chime$i.wav" synth 0.9 pluck "$f" sine "$f" remix 1v0.5,2v0.5 \
        fade l 0.002 0.9 0.88 pad "$at"
    MIX+=(-v 0.3 "$CUE/chime$i.wav")
    i=$((i + 1))
done
mix_to "$CUE/popup-dry.wav"
run "$CUE/popup-dry.wav" "$CUE/popup-raw.wav" pad 0 0.5 reverb 40 50 60
finish_cue popup -3

# gameover: a slow, wobbling fall down the minor scale, then a low toll.
MIX=()
i=0
for hit in "E4 0.00" "C4 0.32" "A3 0.64" "F3 0.96"; do
    read -r note at <<<"$hit"
    n=$(semis "$note")
    run -r $RATE -c 2 -n "$CUE/fall$i.wav" synth 0.6 triangle %$n sine %$((n + 12)) \
        remix 1v0.7,2v0.2 tremolo 6 30 lowpass 1800 fade h 0.02 0.6 0.3 pad "$at"
    MIX+=(-v 0.3 "$CUE/fall$i.wav")
    i=$((i + 1))
done
n=$(semis A2)
run -r $RATE -c 3 -n "$CUE/toll.wav" synth 1.8 sine %$n sine %$((n + 12)).2 sine %$((n + 19)) \
    remix 1v0.6,2v0.25,3v0.12 fade l 0.003 1.8 1.78 pad 1.28
MIX+=(-v 0.45 "$CUE/toll.wav")
mix_to "$CUE/gameover-dry.wav"
run "$CUE/gameover-dry.wav" "$CUE/gameover-raw.wav" reverb 50 50 80
finish_cue gameover -2

# tick: a dry clock tick for the countdown dice.
run -r $RATE -c 2 -n "$CUE/tick-raw.wav" synth 0.035 square 2000 sine 1100:800 remix 1v0.3,2v0.7 \
    bandpass 1600 1800 fade l 0.001 0.035 0.033
finish_cue tick -6

for f in "$OUT"/*.ogg "$OUT"/*.mp3; do
    printf '%-28s %7d bytes  %6.2f s\n' "$f" "$(stat -c %s "$f")" "$(soxi -D "$f")"
done
