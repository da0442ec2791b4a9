-- Tables of VESK.MDB. Built once by tools/makedb; the program never creates tables.
--
-- Declared types (SQLite affinity in brackets):
--   TEXT      text                                  [TEXT]
--   INTEGER   whole number                          [INTEGER]
--   REAL      number with decimals                  [REAL]
--   YESNO     Yes/No, -1 = true, 0 = false          [NUMERIC]
--   DATETEXT  date and time, 'yyyy-MM-dd HH:mm:ss'  [TEXT]
-- Text columns compare, group and sort without regard to case (COLLATE NOCASE).
-- Named indexes are SQLite indexes called "<table>.<name>"; the record-set layer
-- finds an index of a table by that name ("Log.Call" is index "Call" of Log).

CREATE TABLE "Log" (
  "QsoNr"        INTEGER PRIMARY KEY AUTOINCREMENT,
  "DataQso"      DATETEXT NOT NULL COLLATE NOCASE,
  "Call"         TEXT NOT NULL COLLATE NOCASE,
  "Manager"      TEXT COLLATE NOCASE,
  "Qra"          TEXT COLLATE NOCASE,
  "Qth"          TEXT COLLATE NOCASE,
  "Prefisso"     TEXT COLLATE NOCASE,
  "Zona CQ"      INTEGER,
  "Zona ITU"     INTEGER,
  "Continente"   TEXT COLLATE NOCASE,
  "Country"      TEXT COLLATE NOCASE,
  "Provincia"    TEXT COLLATE NOCASE,
  "Locator"      TEXT COLLATE NOCASE,
  "Qrb"          INTEGER,
  "Banda"        TEXT COLLATE NOCASE,
  "Frequenza"    REAL,
  "Potenza"      REAL,
  "Modo"         TEXT COLLATE NOCASE,
  "Propagazione" TEXT COLLATE NOCASE,
  "QrkDato"      TEXT COLLATE NOCASE,
  "QrkRicevuto"  TEXT COLLATE NOCASE,
  "QslDaInviare" YESNO NOT NULL DEFAULT 0,
  "QslRicevuta"  YESNO NOT NULL DEFAULT 0,
  "QslInviata"   YESNO NOT NULL DEFAULT 0,
  "Note"         TEXT COLLATE NOCASE
);
-- "Call" yields a call's QSOs oldest first; it also serves the previous-QSO list.
CREATE INDEX "Log.Call" ON "Log" ("Call", "DataQso");
-- One QSO per date-time, call and band: a second one is error 3022.
CREATE UNIQUE INDEX "Log.Unique" ON "Log" ("DataQso", "Call", "Banda");
-- Hot paths: the log in date order (and date searches), worked/confirmed status
-- of a call and of a country on a band, square status by locator prefix.
CREATE INDEX "Log.DataQso" ON "Log" ("DataQso");
CREATE INDEX "Log.CallBanda" ON "Log" ("Call", "Banda", "QslRicevuta", "Modo");
CREATE INDEX "Log.CountryBanda" ON "Log" ("Country", "Banda", "QslRicevuta", "Modo");
CREATE INDEX "Log.Locator" ON "Log" ("Locator");
-- Worked/confirmed status of a square, prefix, zone or continent on a band,
-- in one mode or in any: each answered by one seek.
CREATE INDEX "Log.SquareBanda" ON "Log" (substr("Locator", 1, 4) COLLATE NOCASE, "Banda", "QslRicevuta", "Modo");
CREATE INDEX "Log.PrefissoBanda" ON "Log" ("Prefisso", "Banda", "QslRicevuta", "Modo");
CREATE INDEX "Log.ZonaCQBanda" ON "Log" ("Zona CQ", "Banda", "QslRicevuta", "Modo");
CREATE INDEX "Log.ZonaITUBanda" ON "Log" ("Zona ITU", "Banda", "QslRicevuta", "Modo");
CREATE INDEX "Log.ContinenteBanda" ON "Log" ("Continente", "Banda", "QslRicevuta", "Modo");

-- Scratch copy of Log: the same fields in the same order, nothing required.
CREATE TABLE "SLog" (
  "QsoNr"        INTEGER,
  "DataQso"      DATETEXT COLLATE NOCASE,
  "Call"         TEXT COLLATE NOCASE,
  "Manager"      TEXT COLLATE NOCASE,
  "Qra"          TEXT COLLATE NOCASE,
  "Qth"          TEXT COLLATE NOCASE,
  "Prefisso"     TEXT COLLATE NOCASE,
  "Zona CQ"      INTEGER,
  "Zona ITU"     INTEGER,
  "Continente"   TEXT COLLATE NOCASE,
  "Country"      TEXT COLLATE NOCASE,
  "Provincia"    TEXT COLLATE NOCASE,
  "Locator"      TEXT COLLATE NOCASE,
  "Qrb"          INTEGER,
  "Banda"        TEXT COLLATE NOCASE,
  "Frequenza"    REAL,
  "Potenza"      REAL,
  "Modo"         TEXT COLLATE NOCASE,
  "Propagazione" TEXT COLLATE NOCASE,
  "QrkDato"      TEXT COLLATE NOCASE,
  "QrkRicevuto"  TEXT COLLATE NOCASE,
  "QslDaInviare" YESNO,
  "QslRicevuta"  YESNO,
  "QslInviata"   YESNO,
  "Note"         TEXT COLLATE NOCASE
);

CREATE TABLE "SNote" (
  "Note"        TEXT COLLATE NOCASE,
  "QslRicevuta" YESNO
);

CREATE TABLE "qmgr" (
  "call"   TEXT NOT NULL COLLATE NOCASE,
  "mgr"    TEXT COLLATE NOCASE,
  "active" INTEGER
);
CREATE INDEX "qmgr.CallActive" ON "qmgr" ("call", "active");

CREATE TABLE "User" (
  "Call"          TEXT COLLATE NOCASE,
  "Qra"           TEXT COLLATE NOCASE,
  "Qth"           TEXT COLLATE NOCASE,
  "Indirizzo"     TEXT COLLATE NOCASE,
  "Provincia"     TEXT COLLATE NOCASE,
  "Locator"       TEXT COLLATE NOCASE,
  "TNCBaud"       INTEGER,
  "TNCPort"       TEXT COLLATE NOCASE,
  "TNCEcho"       YESNO NOT NULL DEFAULT 0,
  "CallFile"      TEXT COLLATE NOCASE,
  "CallInterval"  INTEGER,
  "ClusterNode"   TEXT COLLATE NOCASE,
  "TelnetCluster" TEXT COLLATE NOCASE,
  "TelnetWWConv"  TEXT COLLATE NOCASE
);

CREATE TABLE "UserRTX" (
  "Banda"      TEXT NOT NULL COLLATE NOCASE,
  "Frequenza"  REAL,
  "RTX"        TEXT COLLATE NOCASE,
  "Antenna"    TEXT COLLATE NOCASE,
  "Potenza"    REAL,
  "Modo"       TEXT COLLATE NOCASE,
  "RST"        TEXT COLLATE NOCASE,
  "FrequenzaI" REAL,
  "FrequenzaF" REAL,
  "AnnunceDX"  YESNO NOT NULL DEFAULT 0,
  "FilenameDX" TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX "UserRTX.PrimaryKey" ON "UserRTX" ("Banda");

CREATE TABLE "Modi" (
  "Codice" INTEGER,
  "Modo"   TEXT COLLATE NOCASE
);

CREATE TABLE "Propagazione" (
  "Codice"       INTEGER,
  "Propagazione" TEXT COLLATE NOCASE
);

CREATE TABLE "NoteHelp" (
  "TipoNota" TEXT NOT NULL COLLATE NOCASE,
  "Nota"     TEXT NOT NULL COLLATE NOCASE
);
CREATE UNIQUE INDEX "NoteHelp.PrimaryKey" ON "NoteHelp" ("TipoNota", "Nota");

CREATE TABLE "Country" (
  "Country"     TEXT NOT NULL COLLATE NOCASE,
  "Descrizione" TEXT COLLATE NOCASE,
  "Mappa"       TEXT COLLATE NOCASE,
  "Flag"        TEXT COLLATE NOCASE,
  "Pointer_X"   INTEGER,
  "Pointer_Y"   INTEGER,
  "Locator"     TEXT COLLATE NOCASE,
  "From"        TEXT COLLATE NOCASE,
  "Deleted"     TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX "Country.PrimaryKey" ON "Country" ("Country");

CREATE TABLE "Provincie" (
  "Country"     TEXT NOT NULL COLLATE NOCASE,
  "Provincia"   TEXT NOT NULL COLLATE NOCASE,
  "Descrizione" TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX "Provincie.PrimaryKey" ON "Provincie" ("Country", "Provincia");

-- Key parts that may be empty hold '' (never Null), so that duplicates are caught.
CREATE TABLE "Prefissi" (
  "Prefisso"   TEXT NOT NULL COLLATE NOCASE,
  "Country"    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Zona CQ"    INTEGER NOT NULL DEFAULT 0,
  "Zona ITU"   INTEGER NOT NULL DEFAULT 0,
  "Continente" TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE UNIQUE INDEX "Prefissi.PrimaryKey" ON "Prefissi" ("Prefisso", "Zona CQ", "Zona ITU", "Continente", "Country");

-- Map point tables.
CREATE TABLE "Field" (
  "Field" TEXT COLLATE NOCASE,
  "X"     INTEGER,
  "Y"     INTEGER
);

CREATE TABLE "ZoneCQ" (
  "ZonaCQ" INTEGER,
  "X"      INTEGER,
  "Y"      INTEGER
);

CREATE TABLE "ProvincieItaliane" (
  "Provincia" TEXT COLLATE NOCASE,
  "X"         INTEGER,
  "Y"         INTEGER
);

CREATE TABLE "Square" (
  "Square" TEXT NOT NULL COLLATE NOCASE,
  "X"      INTEGER,
  "Y"      INTEGER
);
CREATE UNIQUE INDEX "Square.PrimaryKey" ON "Square" ("Square");

-- Contest headers; DataContest and Banda come first (the contest picker shows the first three fields).
CREATE TABLE "Contest" (
  "DataContest"    DATETEXT NOT NULL COLLATE NOCASE,
  "Banda"          TEXT NOT NULL COLLATE NOCASE,
  "Nome"           TEXT COLLATE NOCASE,
  "Categoria"      TEXT COLLATE NOCASE,
  "Frequenza"      REAL,
  "FissoPortatile" TEXT COLLATE NOCASE,
  "SingoloMulti"   TEXT COLLATE NOCASE,
  "Call"           TEXT COLLATE NOCASE,
  "Qra"            TEXT COLLATE NOCASE,
  "Qth"            TEXT COLLATE NOCASE,
  "Indirizzo"      TEXT COLLATE NOCASE,
  "Provincia"      TEXT COLLATE NOCASE,
  "SQth"           TEXT COLLATE NOCASE,
  "SProvincia"     TEXT COLLATE NOCASE,
  "Altezza"        REAL,
  "Locator"        TEXT COLLATE NOCASE,
  "RTX"            TEXT COLLATE NOCASE,
  "Antenna"        TEXT COLLATE NOCASE,
  "Potenza"        REAL,
  "Note"           TEXT COLLATE NOCASE,
  "MoltSquare"     YESNO NOT NULL DEFAULT 0,
  "MoltCountry"    YESNO NOT NULL DEFAULT 0,
  "MoltExch"       YESNO NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX "Contest.PrimaryKey" ON "Contest" ("DataContest", "Banda");

CREATE TABLE "Contest Qso" (
  "DataContest"   DATETEXT NOT NULL COLLATE NOCASE,
  "Banda"         TEXT NOT NULL COLLATE NOCASE,
  "ProgrDato"     INTEGER,
  "Qtr"           TEXT COLLATE NOCASE,
  "Call"          TEXT COLLATE NOCASE,
  "Giorno"        INTEGER,
  "QrkDato"       INTEGER,
  "QrkRicevuto"   INTEGER,
  "ProgrRicevuto" INTEGER,
  "Locator"       TEXT COLLATE NOCASE,
  "Modo"          TEXT COLLATE NOCASE,
  "Note"          TEXT COLLATE NOCASE,
  "Qrb"           INTEGER,
  "Punti"         INTEGER,
  "Qsl"           YESNO NOT NULL DEFAULT 0,
  "InLog"         YESNO NOT NULL DEFAULT 0
);
CREATE INDEX "Contest Qso.PrimaryKey" ON "Contest Qso" ("DataContest", "Banda", "ProgrDato");
CREATE INDEX "Contest Qso.Call" ON "Contest Qso" ("Call");

-- Work tables of the contest tally.
CREATE TABLE "ContestWWL" ("WWL" TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX "ContestWWL.WWL" ON "ContestWWL" ("WWL");
CREATE TABLE "ContestDXC" ("Country" TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX "ContestDXC.Country" ON "ContestDXC" ("Country");
CREATE TABLE "ContestExc" ("Exc" TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX "ContestExc.Exc" ON "ContestExc" ("Exc");
