# FR_PG_BINDIR: the folder of PostgreSQL's initdb and postgres, where Debian's postgresql package
# puts them (the newest version when there are several). Tests and benchmarks that start a server
# fail when it holds none.
file(GLOB fr_pg_bindirs /usr/lib/postgresql/*/bin)
set(fr_pg_bindir_found /usr/lib/postgresql/bin)
if(fr_pg_bindirs)
  list(SORT fr_pg_bindirs COMPARE NATURAL ORDER DESCENDING)
  list(GET fr_pg_bindirs 0 fr_pg_bindir_found)
endif()
set(FR_PG_BINDIR "${fr_pg_bindir_found}" CACHE PATH "Folder of PostgreSQL's initdb and postgres")
