# Writes the store fuzzer's seeds (valid stores, each schema version, damaged files):
#   python3 fuzz/make_prefs_seeds.py fuzz/seeds/prefs
import sqlite3, os, sys
d = sys.argv[1]
def store(name, rows, version=1, page=512, extra=None, wal=False):
    p = os.path.join(d, name)
    if os.path.exists(p): os.remove(p)
    c = sqlite3.connect(p)
    c.execute(f"PRAGMA page_size = {page}")
    if wal: c.execute("PRAGMA journal_mode = WAL")
    c.execute('CREATE TABLE prefs ("key" TEXT PRIMARY KEY NOT NULL, value NOT NULL)')
    c.executemany("INSERT INTO prefs VALUES (?, ?)", rows)
    if extra: c.executescript(extra)
    c.execute(f"PRAGMA user_version = {version}")
    c.commit()
    if wal: c.execute("PRAGMA journal_mode = DELETE")
    c.close()
    return p
game = [("levels", 4), ("level", 6), ("Score", 3000), ("Seconds", 41), ("myCar", 1), ("Car0", 1), ("Car1", 1),
        ("GunName", "Tractor"), ("Gun Pass", 0), ("tg", 1), ("tg1", 0)]
store("valid.sqlite", game)
store("empty_v1.sqlite", [])
store("long_value.sqlite", game + [("long", "L" * 3000)])  # overflow pages
store("odd_values.sqlite", [("Score", 1 << 40), ("Seconds", -(1 << 31) - 1), ("tg", 0.5), ("tg1", b"\x00\xff"),
                            ("levels", "two"), ("", 1), ("x'); --", "\xff")])
store("newer_version.sqlite", game[:3], version=7)
store("unversioned.sqlite", game[:3], version=0)
p = os.path.join(d, "foreign_schema.sqlite")
if os.path.exists(p): os.remove(p)
c = sqlite3.connect(p); c.execute("PRAGMA page_size = 512"); c.execute("CREATE TABLE scores (name TEXT, points INT)"); c.commit(); c.close()
p = os.path.join(d, "other_shape.sqlite")
if os.path.exists(p): os.remove(p)
c = sqlite3.connect(p); c.execute("PRAGMA page_size = 512"); c.execute("CREATE TABLE prefs (k, v, extra)"); c.execute("PRAGMA user_version = 1"); c.commit(); c.close()
b = bytearray(open(store("torn_page.sqlite", game + [("k%d" % i, "v" * 40) for i in range(30)]), "rb").read())
for i in range(512 + 8, 512 + 200): b[i] = 0xff
open(os.path.join(d, "torn_page.sqlite"), "wb").write(b)
open(os.path.join(d, "not_a_database.sqlite"), "wb").write(b"levels=2\nScore=1000\n")
open(os.path.join(d, "fresh.sqlite"), "wb").write(b"")
b = bytearray(open(os.path.join(d, "valid.sqlite"), "rb").read())
open(os.path.join(d, "truncated.sqlite"), "wb").write(b[:len(b) // 2])
p = os.path.join(d, "wal_mode.sqlite")
if os.path.exists(p): os.remove(p)
c = sqlite3.connect(p); c.execute("PRAGMA page_size = 512"); c.execute("PRAGMA journal_mode = WAL")
c.execute('CREATE TABLE prefs ("key" TEXT PRIMARY KEY NOT NULL, value NOT NULL)')
c.executemany("INSERT INTO prefs VALUES (?, ?)", game); c.execute("PRAGMA user_version = 1"); c.commit(); c.close()
