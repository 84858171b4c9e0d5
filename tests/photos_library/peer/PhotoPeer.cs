// The peer for the saved photo list: the same record shape, written and read by the platform's
// own XML object serialiser (System.Xml.Serialization under Mono).
//
//   mono PhotoPeer.exe fixture LIST.xml VALUES.txt   writes the awkward fixture list and its values
//   mono PhotoPeer.exe read LIST.xml VALUES.txt      reads a list and writes the values it got
//   mono PhotoPeer.exe bench LIST.xml ROUNDS         times reading and writing that list
//
// Lists are exchanged as UTF-8 text and handed to the serialiser as strings, as the app keeps
// them in its preference store. VALUES.txt has one line per record:
//   uid|customDate|latitude|longitude|px|py|pz|rx|ry|rz|rw|starred|prettyPlace|sessionID|scale
// texts as "~" (null) or "s" and the hex of their UTF-8 bytes, floats as the hex of their bits,
// starred as 0/1, sessionID in decimal; a null record is the line "null".
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Text;
using System.Xml.Serialization;

public struct SerializableVector3 {
    public float x;
    public float y;
    public float z;
    public SerializableVector3(float px, float py, float pz) { x = px; y = py; z = pz; }
}

public struct SerializableQuaternion {
    public float x;
    public float y;
    public float z;
    public float w;
    public SerializableQuaternion(float px, float py, float pz, float pw) { x = px; y = py; z = pz; w = pw; }
}

public class PhotoData {
    public string uid;
    public string customDate;
    public float latitude;
    public float longitude;
    public SerializableVector3 position;
    public SerializableQuaternion rotation;
    public bool starred;
    public string prettyPlace;
    public int sessionID;
    public float scale;

    public PhotoData() { scale = 1.0f; }
}

public static class PhotoPeer {
    static readonly UTF8Encoding Utf8 = new UTF8Encoding(false, true);

    static float Bits(uint bits) { return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0); }

    static List<PhotoData> Fixture() {
        var list = new List<PhotoData>();

        var awkward = new PhotoData();
        awkward.uid = "2019-05-04T17:03:093";
        awkward.customDate = "";
        awkward.latitude = float.NaN;
        awkward.longitude = float.PositiveInfinity;
        awkward.position = new SerializableVector3(-0.0f, float.MaxValue, float.Epsilon);
        awkward.rotation = new SerializableQuaternion(0.70710677f, 1e-7f, 179.99998f, float.NegativeInfinity);
        awkward.starred = true;
        awkward.prettyPlace = "<Caf\u00e9 & \"Bar\" 'x'> ]]> \u65e5\u672c \U0001F600 tab\there\nnext line";
        awkward.sessionID = int.MinValue;
        awkward.scale = float.MinValue;
        list.Add(awkward);

        var nulls = new PhotoData();
        nulls.latitude = 1.17549435E-38f;
        nulls.longitude = -float.Epsilon;
        nulls.position = new SerializableVector3(Bits(0x007FFFFF), Bits(0x80000000), 16777216f);
        nulls.rotation = new SerializableQuaternion(12345678f, 123456792f, 1e7f, 1.5e7f);
        nulls.sessionID = int.MaxValue;
        list.Add(nulls);

        var empties = new PhotoData();
        empties.uid = "";
        empties.customDate = "2019-05-04T17:03:09";
        empties.latitude = 0.1f;
        empties.longitude = 1.0f / 3.0f;
        empties.position = new SerializableVector3(1e-5f, 0.0001f, 1.2345e-5f);
        empties.rotation = new SerializableQuaternion(100000f, 4.2e9f, 1e15f, 1e21f);
        empties.prettyPlace = "";
        empties.sessionID = -1;
        empties.scale = 0.5f;
        list.Add(empties);

        var spaced = new PhotoData();
        spaced.uid = "  leading and trailing  ";
        spaced.customDate = "a\tb";
        spaced.latitude = 51.477928f;
        spaced.longitude = -0.001545f;
        spaced.prettyPlace = "Stra\u00dfe 5, K\u00f8benhavn & \u0417\u0435\u043c\u043b\u044f";
        spaced.sessionID = 7;
        spaced.scale = float.PositiveInfinity;
        list.Add(spaced);

        list.Add(new PhotoData());

        // Floats of every magnitude, from a fixed sequence of bit patterns.
        uint state = 2463534242u;
        Func<float> next = () => {
            while (true) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                float f = Bits(state);
                if (!float.IsNaN(f) && !float.IsInfinity(f)) return f;
            }
        };
        for (int i = 0; i < 48; ++i) {
            var p = new PhotoData();
            p.uid = "2020-01-" + (1 + i % 28).ToString("00") + "T12:00:0" + (i % 10) + (1 + i % 9);
            p.latitude = next();
            p.longitude = next();
            p.position = new SerializableVector3(next(), next(), next());
            p.rotation = new SerializableQuaternion(next(), next(), next(), next());
            p.starred = i % 2 == 0;
            p.prettyPlace = "Place " + i;
            p.sessionID = (int)state;
            p.scale = next();
            list.Add(p);
        }
        return list;
    }

    static string Text(string s) {
        if (s == null) return "~";
        var b = new StringBuilder("s");
        foreach (byte c in Utf8.GetBytes(s)) b.Append(c.ToString("x2"));
        return b.ToString();
    }

    static string Float(float f) { return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8"); }

    static string Values(List<PhotoData> list) {
        var b = new StringBuilder();
        foreach (var p in list) {
            if (p == null) {
                b.Append("null\n");
                continue;
            }
            b.Append(string.Join("|", new string[] {
                Text(p.uid), Text(p.customDate), Float(p.latitude), Float(p.longitude),
                Float(p.position.x), Float(p.position.y), Float(p.position.z),
                Float(p.rotation.x), Float(p.rotation.y), Float(p.rotation.z), Float(p.rotation.w),
                p.starred ? "1" : "0", Text(p.prettyPlace), p.sessionID.ToString(), Float(p.scale) }));
            b.Append('\n');
        }
        return b.ToString();
    }

    static readonly XmlSerializer Serializer = new XmlSerializer(typeof(List<PhotoData>));

    static string Serialize(List<PhotoData> list) {
        var writer = new StringWriter();
        Serializer.Serialize(writer, list);
        return writer.ToString();
    }

    static List<PhotoData> Deserialize(string text) {
        return (List<PhotoData>)Serializer.Deserialize(new StringReader(text));
    }

    public static int Main(string[] args) {
        try {
            if (args.Length == 3 && args[0] == "fixture") {
                var list = Fixture();
                File.WriteAllText(args[1], Serialize(list), Utf8);
                File.WriteAllText(args[2], Values(list), Utf8);
                return 0;
            }
            if (args.Length == 3 && args[0] == "read") {
                var list = Deserialize(File.ReadAllText(args[1], Utf8));
                File.WriteAllText(args[2], Values(list), Utf8);
                return 0;
            }
            if (args.Length == 3 && args[0] == "bench") {
                string text = File.ReadAllText(args[1], Utf8);
                int rounds = int.Parse(args[2]);
                var list = Deserialize(text);
                Serialize(list);  // the first use of each direction builds the serialiser's code
                var clock = Stopwatch.StartNew();
                for (int i = 0; i < rounds; ++i) list = Deserialize(text);
                double readSeconds = clock.Elapsed.TotalSeconds / rounds;
                clock.Restart();
                int length = 0;
                for (int i = 0; i < rounds; ++i) length += Serialize(list).Length;
                double writeSeconds = clock.Elapsed.TotalSeconds / rounds;
                Console.WriteLine("records " + list.Count + " read_seconds " + readSeconds.ToString("R") +
                                  " write_seconds " + writeSeconds.ToString("R") + " chars " + (length / rounds));
                return 0;
            }
            Console.Error.WriteLine("usage: PhotoPeer.exe fixture|read LIST.xml VALUES.txt, or bench LIST.xml ROUNDS");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine(e.ToString());
            return 1;
        }
    }
}
