-- The model database's recorder group table, as the plug-in's catalogue reads it.
-- The database KXMODEL is the SQLite file data/KXMODEL.db below the platform root (KXROOT);
-- the plug-in opens it read-only. Create it with: sqlite3 "$KXROOT/data/KXMODEL.db" < kxmodel.sql
-- The catalogue lists the groups of device type 201 whose code is not '0', by group number.
CREATE TABLE IF NOT EXISTS TB1001_GROUP (
  F1001_GROUPNO   INTEGER NOT NULL,
  F1001_GROUPCODE TEXT    NOT NULL,
  F1001_GROUPDESC TEXT,
  F1005_DEVTYPEID INTEGER NOT NULL
);
