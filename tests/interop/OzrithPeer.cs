// The other side of the save files: the runtime's own BinaryFormatter, with the game's records
// declared as the shipped game declares them. It writes the fixture streams and reads back
// streams the game wrote, so the game's codec is checked against the real formatter.
//
//   mono Assembly-CSharp.exe write DIR      fixtures as DIR/*.dat plus DIR/expected.txt
//   mono Assembly-CSharp.exe read FILE...   prints every member of each file and writes what the
//                                           formatter makes of it again as FILE.peer
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public static class Enums {
    public enum DiceColor {
        NONE = 0,
        RED = 1,
        BLUE = 2,
        PURPLE = 3,
        GREEN = 4,
        ORANGE = 5,
        BLACK = 6,
        WILDCARD = 7,
        COUNTDOWN = 8,
        CLEAR_ALL = 9,
    }
}

[Serializable]
public class SaveData {
    public int HighScore = 0;
    public bool SoundMuted = false;
    public bool MusicMuted = false;
    public bool DisableHaptics = false;
    public bool DisableScreenshake = false;
    public bool Colorblind = false;
}

[Serializable]
public class BoardState {
    public string Key;
    public bool HasDice;
    public Enums.DiceColor DiceColor;
    public int DiceValue;

    public BoardState(string key, bool hasDice, Enums.DiceColor color, int value) {
        Key = key;
        HasDice = hasDice;
        DiceColor = color;
        DiceValue = value;
    }
}

[Serializable]
public class UnplacedState {
    public int DeckIndex;
    public Enums.DiceColor DiceColor;
    public int DiceValue;

    public UnplacedState(int deckIndex, Enums.DiceColor color, int value) {
        DeckIndex = deckIndex;
        DiceColor = color;
        DiceValue = value;
    }
}

[Serializable]
public class SessionData {
    public int Score;
    public int Rerolls;
    public List<BoardState> State;
    public List<UnplacedState> Unplaced;
}

public static class Peer {
    public static int Main(string[] args) {
        if (args.Length >= 2 && args[0] == "write") {
            Fixtures.WriteAll(args[1]);
            return 0;
        }
        if (args.Length >= 2 && args[0] == "read") {
            var output = new StringBuilder();
            for (int i = 1; i < args.Length; ++i) {
                object root;
                using (var stream = File.OpenRead(args[i])) {
                    root = new BinaryFormatter().Deserialize(stream);
                }
                output.Append(Dump.Block(Path.GetFileName(args[i]), root, "read"));
                using (var again = File.Create(args[i] + ".peer")) {
                    new BinaryFormatter().Serialize(again, root);
                }
            }
            Console.Out.Write(output.ToString());
            return 0;
        }
        Console.Error.WriteLine("usage: write DIR | read FILE...");
        return 2;
    }
}

// The member-by-member text both sides print. Strings are shown as their UTF-8 bytes with
// anything outside printable ASCII escaped, so no console encoding can blur a difference.
public static class Dump {
    public static string Block(string name, object root, string use) {
        var text = new StringBuilder();
        if (root is SaveData) {
            text.Append("file " + name + " save " + use + "\n");
            Save(text, (SaveData)root);
        } else if (root is SessionData) {
            text.Append("file " + name + " session " + use + "\n");
            Session(text, (SessionData)root);
        } else {
            throw new InvalidDataException("unexpected root " + root.GetType());
        }
        text.Append("end\n");
        return text.ToString();
    }

    static void Save(StringBuilder text, SaveData data) {
        Line(text, "SaveData.HighScore", data.HighScore.ToString());
        Line(text, "SaveData.SoundMuted", Bool(data.SoundMuted));
        Line(text, "SaveData.MusicMuted", Bool(data.MusicMuted));
        Line(text, "SaveData.DisableHaptics", Bool(data.DisableHaptics));
        Line(text, "SaveData.DisableScreenshake", Bool(data.DisableScreenshake));
        Line(text, "SaveData.Colorblind", Bool(data.Colorblind));
    }

    static void Session(StringBuilder text, SessionData data) {
        Line(text, "SessionData.Score", data.Score.ToString());
        Line(text, "SessionData.Rerolls", data.Rerolls.ToString());
        if (data.State == null) {
            Line(text, "SessionData.State", "null");
        } else {
            Line(text, "SessionData.State.Count", data.State.Count.ToString());
            for (int i = 0; i < data.State.Count; ++i) {
                string path = "SessionData.State[" + i + "]";
                BoardState item = data.State[i];
                if (item == null) {
                    Line(text, path, "null");
                    continue;
                }
                Line(text, path + ".Key", Quote(item.Key));
                Line(text, path + ".HasDice", Bool(item.HasDice));
                Line(text, path + ".DiceColor", ((int)item.DiceColor).ToString());
                Line(text, path + ".DiceValue", item.DiceValue.ToString());
            }
        }
        if (data.Unplaced == null) {
            Line(text, "SessionData.Unplaced", "null");
        } else {
            Line(text, "SessionData.Unplaced.Count", data.Unplaced.Count.ToString());
            for (int i = 0; i < data.Unplaced.Count; ++i) {
                string path = "SessionData.Unplaced[" + i + "]";
                UnplacedState item = data.Unplaced[i];
                if (item == null) {
                    Line(text, path, "null");
                    continue;
                }
                Line(text, path + ".DeckIndex", item.DeckIndex.ToString());
                Line(text, path + ".DiceColor", ((int)item.DiceColor).ToString());
                Line(text, path + ".DiceValue", item.DiceValue.ToString());
            }
        }
    }

    static void Line(StringBuilder text, string name, string value) {
        text.Append(name).Append('=').Append(value).Append('\n');
    }

    static string Bool(bool value) {
        return value ? "true" : "false";
    }

    static string Quote(string value) {
        if (value == null) {
            return "null";
        }
        var text = new StringBuilder("\"");
        foreach (byte b in new UTF8Encoding(false).GetBytes(value)) {
            if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
                text.Append((char)b);
            } else {
                text.Append("\\x").Append(b.ToString("x2"));
            }
        }
        return text.Append('"').ToString();
    }
}

// The committed fixtures. Each is marked "exact" when the game's writer must reproduce its bytes
// (lists filled by Add, keys made at run time as the game makes them), "read" when the game only
// has to read it, "refused" when the game must turn it down.
public static class Fixtures {
    static readonly List<string> Expected = new List<string>();

    public static void WriteAll(string folder) {
        Directory.CreateDirectory(folder);
        Expected.Clear();
        Expected.Add("# Written by tests/interop/OzrithPeer.cs: what the formatter was given\n");
        Expected.Add("# for each fixture. \"exact\": the game must write the same bytes;\n");
        Expected.Add("# \"read\": the game must read these values; \"refused\": the game\n");
        Expected.Add("# must refuse the file.\n");

        Write(folder, "save_default", new SaveData(), "exact");
        Write(folder, "save_changed",
              new SaveData { HighScore = 151, SoundMuted = true, MusicMuted = false,
                             DisableHaptics = true, DisableScreenshake = false, Colorblind = true },
              "exact");
        Write(folder, "save_extremes",
              new SaveData { HighScore = int.MinValue, SoundMuted = true, MusicMuted = true,
                             DisableHaptics = true, DisableScreenshake = true, Colorblind = true },
              "exact");

        // Two board records and one deck die, capacity 4 each.
        var shortGame = new SessionData { Score = 5, Rerolls = 1 };
        shortGame.State = new List<BoardState>();
        shortGame.State.Add(new BoardState(Key(1, 1), true, Enums.DiceColor.RED, 3));
        shortGame.State.Add(new BoardState(Key(1, 2), false, Enums.DiceColor.NONE, 0));
        shortGame.Unplaced = new List<UnplacedState>();
        shortGame.Unplaced.Add(new UnplacedState(0, Enums.DiceColor.BLUE, 6));
        Write(folder, "session_short", shortGame, "exact");

        var full = new SessionData { Score = 250, Rerolls = 2, State = Board(),
                                     Unplaced = Deck(6) };
        Write(folder, "session_full", full, "exact");

        var emptyDeck = new SessionData { Score = 1, Rerolls = 0, State = Board(),
                                          Unplaced = new List<UnplacedState>() };
        Write(folder, "session_empty_deck", emptyDeck, "exact");

        // No board records: the enum's layout then first comes inside an UnplacedState.
        var noBoard = new SessionData { Score = 2, Rerolls = 1, State = new List<BoardState>(),
                                        Unplaced = Deck(2) };
        Write(folder, "session_no_board", noBoard, "exact");

        // Empty keys are one shared string to the formatter; non-ASCII and long keys test the
        // UTF-8 bytes and the two-byte length prefix.
        var odd = new SessionData { Score = 7, Rerolls = 3, State = new List<BoardState>(),
                                    Unplaced = Deck(1) };
        odd.State.Add(new BoardState(Made(""), false, Enums.DiceColor.NONE, 0));
        odd.State.Add(new BoardState(Made(""), true, Enums.DiceColor.GREEN, 4));
        odd.State.Add(new BoardState(Made("x"), false, Enums.DiceColor.NONE, 0));
        odd.State.Add(new BoardState(Made(""), true, Enums.DiceColor.BLACK, 9));
        odd.State.Add(new BoardState(Made("\u00e9-\U0001F608"), true, Enums.DiceColor.WILDCARD, 1));
        odd.State.Add(new BoardState(Made(new string('k', 200)), false, Enums.DiceColor.NONE, 0));
        Write(folder, "session_odd_keys", odd, "exact");

        // One string object behind several keys, one record object twice in the list.
        var shared = new SessionData { Score = 9, Rerolls = 1, State = new List<BoardState>(),
                                       Unplaced = Deck(2) };
        string key = Key(2, 3);
        var twice = new BoardState(Key(4, 4), true, Enums.DiceColor.ORANGE, 5);
        shared.State.Add(new BoardState(key, true, Enums.DiceColor.RED, 2));
        shared.State.Add(new BoardState(key, false, Enums.DiceColor.NONE, 0));
        shared.State.Add(twice);
        shared.State.Add(new BoardState(key, true, Enums.DiceColor.PURPLE, 8));
        shared.State.Add(twice);
        Write(folder, "session_shared", shared, "read");

        var nullLists = new SessionData { Score = 3, Rerolls = 3, State = null, Unplaced = null };
        Write(folder, "session_null_lists", nullLists, "read");

        var nullKey = new SessionData { Score = 4, Rerolls = 0, State = Board(),
                                        Unplaced = Deck(3) };
        nullKey.State[5].Key = null;
        Write(folder, "session_null_key", nullKey, "read");

        // Capacity beyond the size: removals leave a null tail (one 0d run), a large reserve a
        // run of more than 255 (0e), a copied list has version 0, Clear keeps its capacity.
        var spare = new SessionData { Score = 40, Rerolls = 1 };
        spare.State = Board();
        for (int i = 0; i < 4; ++i) {
            spare.State.Add(new BoardState(Key(9, i), false, Enums.DiceColor.NONE, 0));
        }
        spare.State.RemoveRange(16, 4);
        spare.Unplaced = new List<UnplacedState>(300);
        spare.Unplaced.Add(new UnplacedState(2, Enums.DiceColor.COUNTDOWN, 5));
        Write(folder, "session_spare_capacity", spare, "read");

        var copied = new SessionData { Score = 12, Rerolls = 2 };
        copied.State = new List<BoardState>(Board());
        copied.Unplaced = Deck(5);
        copied.Unplaced.Clear();
        copied.Unplaced.Add(new UnplacedState(3, Enums.DiceColor.CLEAR_ALL, 1));
        Write(folder, "session_copied_lists", copied, "read");

        var nullItem = new SessionData { Score = 8, Rerolls = 1, State = Board(),
                                         Unplaced = Deck(2) };
        nullItem.Unplaced[1] = null;
        Write(folder, "session_null_item", nullItem, "refused");

        File.WriteAllText(Path.Combine(folder, "expected.txt"), string.Concat(Expected),
                          new UTF8Encoding(false));
    }

    static void Write(string folder, string name, object root, string use) {
        using (var stream = File.Create(Path.Combine(folder, name + ".dat"))) {
            new BinaryFormatter().Serialize(stream, root);
        }
        Expected.Add(Dump.Block(name + ".dat", root, use));
    }

    // The game builds every key at run time, so no two keys are one object; a literal would be
    // interned and shared.
    static string Key(int x, int y) {
        return x.ToString() + "-" + y.ToString();
    }

    static string Made(string text) {
        return new StringBuilder(text).ToString();
    }

    // The sixteen records in key order, as the board's rebuild adds them.
    static List<BoardState> Board() {
        var colors = new[] { Enums.DiceColor.RED, Enums.DiceColor.BLUE, Enums.DiceColor.PURPLE,
                             Enums.DiceColor.GREEN, Enums.DiceColor.ORANGE, Enums.DiceColor.BLACK,
                             Enums.DiceColor.WILDCARD, Enums.DiceColor.COUNTDOWN,
                             Enums.DiceColor.CLEAR_ALL };
        var list = new List<BoardState>();
        for (int x = 1; x <= 4; ++x) {
            for (int y = 1; y <= 4; ++y) {
                int n = (x - 1) * 4 + (y - 1);
                bool hasDice = n % 3 != 1;
                list.Add(hasDice
                             ? new BoardState(Key(x, y), true, colors[n % colors.Length], n % 9 + 1)
                             : new BoardState(Key(x, y), false, Enums.DiceColor.NONE, 0));
            }
        }
        return list;
    }

    static List<UnplacedState> Deck(int count) {
        var list = new List<UnplacedState>();
        for (int i = 0; i < count; ++i) {
            list.Add(new UnplacedState(i, (Enums.DiceColor)(i % 6 + 1), 9 - i));
        }
        return list;
    }
}
