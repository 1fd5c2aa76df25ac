"""Creates a table, fills it and queries it: python3 demo.py DATABASE"""

import datetime
import sys

import xelvantis

connection = xelvantis.connect(Database=sys.argv[1], User="SYSDBA", Charset="UTF8")
cursor = connection.cursor()

cursor.execute("create table moons (name varchar(20), radius_km double precision, found date)")
cursor.executemany(
    "insert into moons values (:name, :radius, :found)",
    [
        ("Io", 1821.6, datetime.date(1610, 1, 8)),
        ("Titan", 2574.7, datetime.date(1655, 3, 25)),
        ("Triton", 1353.4, datetime.date(1846, 10, 10)),
        ("Phobos", 11.3, datetime.date(1877, 8, 18)),
    ],
)

cursor.execute("select * from moons where radius_km > :least order by found", {"least": 1000})
for name, radius, found in cursor:
    print(f"{name:8} {radius:7.1f} km  found {found}")

connection.close()
