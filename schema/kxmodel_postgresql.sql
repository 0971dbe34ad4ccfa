-- The model database's recorder group table on a PostgreSQL server, as the plug-in's catalogue reads it.
-- The statement names KXMODEL.dbo.TB1001_GROUP: the connection names the database (any name that
-- equals KXMODEL without regard to case), dbo is the schema. Create it as the table's owner with:
--   psql "host=... dbname=kxmodel user=owner" -f kxmodel_postgresql.sql
-- and let the plug-in's login role only read it:
--   GRANT USAGE ON SCHEMA dbo TO reader; GRANT SELECT ON dbo.TB1001_GROUP TO reader;
-- The catalogue lists the groups of device type 201 whose code is not '0', by group number.
CREATE SCHEMA IF NOT EXISTS dbo;
CREATE TABLE IF NOT EXISTS dbo.TB1001_GROUP (
  F1001_GROUPNO   bigint  NOT NULL,
  F1001_GROUPCODE text    NOT NULL,
  F1001_GROUPDESC text,
  F1005_DEVTYPEID integer NOT NULL
);
