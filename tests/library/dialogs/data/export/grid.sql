-- Report Привет, мир
INSERT INTO "EXPORT_TABLE" ("Name", "Note", "Date") VALUES ('a;b', 'say "hi"', '15.12.2026');
INSERT INTO "EXPORT_TABLE" ("Name", "Note", "Date") VALUES ('line1
line2', 'Привет, мир', '01.02.2003');
INSERT INTO "EXPORT_TABLE" ("Name", "Note", "Date") VALUES ('plain', '', 'x<y&z>''q''');
-- End
