// The .NET side of the level-file interop test: writes level files with a real BinaryFormatter, in
// the class form and in the shapes other builds of the game produced, and reads the files our writer
// makes. Compiled as Assembly-CSharp.exe so the library name in the files matches ours.
//
//   write   FILE LEVEL [NAME:DIFF ...]   class form (the game's own types)
//   struct  FILE LEVEL [NAME:DIFF ...]   pieces as structs (written inline)
//   list    FILE LEVEL [NAME:DIFF ...]   auto-properties, Pieces as List<T>
//   shared  FILE LEVEL NAME:DIFF COUNT   one piece object referenced COUNT times
//   null    FILE LEVEL                   Pieces = null
//   nulls   FILE LEVEL [SPEC ...]        SPEC: NAME:DIFF, ~:DIFF (a null Name) or null*N (N null
//                                        elements, which .NET writes as one record or as a run)
//   read    FILE                         prints the level as JSON, as `zarn_levels decode` does
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class LevelPieceMeta {
  public string Name;
  public int DiffIndex;
}

[Serializable]
public class LevelMeta {
  public int Level;
  public LevelPieceMeta[] Pieces;
}

namespace Structs {
  [Serializable]
  public struct LevelPieceMeta {
    public string Name;
    public int DiffIndex;
  }

  [Serializable]
  public class LevelMeta {
    public int Level;
    public LevelPieceMeta[] Pieces;
  }
}

namespace Props {
  [Serializable]
  public class LevelPieceMeta {
    public string Name { get; set; }
    public int DiffIndex { get; set; }
  }

  [Serializable]
  public class LevelMeta {
    public int Level { get; set; }
    public List<LevelPieceMeta> Pieces { get; set; }
  }
}

public static class LevelInterop {
  static void Save(string path, object graph) {
    using (var f = new FileStream(path, FileMode.Create)) new BinaryFormatter().Serialize(f, graph);
  }

  static List<KeyValuePair<string, int>> Pairs(string[] args, int from, int to) {
    var list = new List<KeyValuePair<string, int>>();
    for (int i = from; i < to; ++i) {
      int colon = args[i].LastIndexOf(':');
      list.Add(new KeyValuePair<string, int>(args[i].Substring(0, colon), int.Parse(args[i].Substring(colon + 1))));
    }
    return list;
  }

  static string Quote(string s) {
    var sb = new StringBuilder("\"");
    foreach (char c in s) {
      if (c == '"' || c == '\\') sb.Append('\\').Append(c);
      else if (c < 0x20) sb.AppendFormat("\\u{0:x4}", (int)c);
      else sb.Append(c);
    }
    return sb.Append('"').ToString();
  }

  public static int Main(string[] args) {
    string mode = args[0], path = args[1];
    if (mode == "read") {
      object graph;
      using (var f = new FileStream(path, FileMode.Open)) graph = new BinaryFormatter().Deserialize(f);
      var level = (LevelMeta)graph;
      var sb = new StringBuilder("{\"Level\":" + level.Level + ",\"Pieces\":");
      if (level.Pieces == null) {
        sb.Append("null");
      } else {
        sb.Append('[');
        for (int i = 0; i < level.Pieces.Length; ++i) {
          if (i > 0) sb.Append(',');
          sb.Append("{\"Name\":" + Quote(level.Pieces[i].Name) + ",\"DiffIndex\":" + level.Pieces[i].DiffIndex + "}");
        }
        sb.Append(']');
      }
      Console.Out.Write(sb.Append('}').ToString() + "\n");
      return 0;
    }
    int number = int.Parse(args[2]);
    if (mode == "nulls") {
      var pieces = new List<LevelPieceMeta>();
      for (int i = 3; i < args.Length; ++i) {
        if (args[i].StartsWith("null*")) {
          for (int k = int.Parse(args[i].Substring(5)); k > 0; --k) pieces.Add(null);
          continue;
        }
        var pair = Pairs(args, i, i + 1)[0];
        pieces.Add(new LevelPieceMeta { Name = pair.Key == "~" ? null : pair.Key, DiffIndex = pair.Value });
      }
      Save(path, new LevelMeta { Level = number, Pieces = pieces.ToArray() });
      return 0;
    }
    var pairs = Pairs(args, 3, mode == "shared" ? 4 : args.Length);
    switch (mode) {
      case "write": {
        var m = new LevelMeta { Level = number, Pieces = new LevelPieceMeta[pairs.Count] };
        for (int i = 0; i < pairs.Count; ++i) m.Pieces[i] = new LevelPieceMeta { Name = pairs[i].Key, DiffIndex = pairs[i].Value };
        Save(path, m);
        return 0;
      }
      case "struct": {
        var m = new Structs.LevelMeta { Level = number, Pieces = new Structs.LevelPieceMeta[pairs.Count] };
        for (int i = 0; i < pairs.Count; ++i) m.Pieces[i] = new Structs.LevelPieceMeta { Name = pairs[i].Key, DiffIndex = pairs[i].Value };
        Save(path, m);
        return 0;
      }
      case "list": {
        var m = new Props.LevelMeta { Level = number, Pieces = new List<Props.LevelPieceMeta>() };
        foreach (var p in pairs) m.Pieces.Add(new Props.LevelPieceMeta { Name = p.Key, DiffIndex = p.Value });
        Save(path, m);
        return 0;
      }
      case "shared": {
        var piece = new LevelPieceMeta { Name = pairs[0].Key, DiffIndex = pairs[0].Value };
        int count = int.Parse(args[4]);
        var m = new LevelMeta { Level = number, Pieces = new LevelPieceMeta[count] };
        for (int i = 0; i < count; ++i) m.Pieces[i] = piece;
        Save(path, m);
        return 0;
      }
      case "null":
        Save(path, new LevelMeta { Level = number, Pieces = null });
        return 0;
    }
    Console.Error.WriteLine("unknown mode " + mode);
    return 2;
  }
}
