// The tables of the backends that stand behind a platform seam rather than an area of script
// functions: the database connection (platform/db/backend.h), the workbook writer
// (table_export_xlsx.h) and the spreadsheet servers (server_registration.h). kv_loaded_backends
// defines each program table as one that loads its module on first use; each module's entry
// gives the table it links.
#pragma once

#include "library/servers/server_registration.h"
#include "library/sheets/table_export_xlsx.h"
#include "platform/db/backend.h"

// Module "kvoran_db": const kv::db::DbBackend* kvoran_db_backend();
// Module "kvoran_xlsx": kv::lib::XlsxWriter kvoran_xlsx_writer();
// Module "kvoran_servers": kv::lib::servers::ServerFactories kvoran_servers_factories();
