// Loads rows in bulk, stores an array, lists the table's columns and listens for events.
//
//   example-database CLIENT_LIBRARY EMPTY_DATABASE

#include <iostream>

#include "binding/array/array_text.h"
#include "binding/connection/gds_connection.h"
#include "binding/services/gds_alerter.h"
#include "binding/services/gds_loader.h"
#include "binding/services/gds_metadata.h"
#include "runtime/threads/event.h"

using namespace xelvantis;

namespace {

// Builds one array value and stores it in all 100 rows, so each row contributes the same element
// to the sum that main checks.
void LoadStations(TGDSConnection& connection, TGDSTransaction& transaction) {
  const auto readings = MakeRef<TCustomXVCArray>(&connection, &transaction, "STATION", "READINGS");
  readings->SetCached(true);
  TXVCArrayUtils::TextToArray(*readings, "((1; 2; 3), (4; 5; 6))");
  // Indexes start at 1, so {2, 3} is the last element: the 6 from the text becomes -6.
  readings->SetItem({2, 3}, -6);

  TGDSLoader loader;
  loader.SetConnection(&connection);
  loader.SetTransaction(&transaction);
  loader.TableName = "STATION";
  loader.AddColumn("ID");
  loader.AddColumn("READINGS");
  loader.Prepare();
  for (int row = 1; row <= 100; ++row) {
    // Column numbers start at 0 and follow the order of the AddColumn calls: 0 is ID, 1 is
    // READINGS.
    loader.PutColumnData(0, row, row);
    loader.PutColumnData(1, row, readings->ToVariant());
  }
  loader.LoadPendingRows();
  loader.Finish();
}

void ListColumns(TGDSConnection& connection, TGDSTransaction& transaction) {
  TGDSMetaData reader;
  TData& columns =
      reader.RequestMetaData(&connection, &transaction, "Columns", {"TABLE_NAME=station"});
  const int name = columns.FieldByName("COLUMN_NAME").FieldNo;
  for (TDataHelper row(columns); row.Next();)
    std::cout << row.GetFieldValue(name).AsString() << '\n';
}

void HearOwnEvent(TGDSConnection& connection, TGDSTransaction& transaction) {
  // Declared before the alerter so that it is destroyed after it, since the handler holds a
  // reference to it.
  TEvent heard;
  TGDSAlerter alerter;
  alerter.SetConnection(&connection);
  alerter.SetTransaction(&transaction);
  alerter.EventNames = {"stations loaded"};
  alerter.OnEvent = [&](std::string_view, std::string_view) { heard.SetEvent(); };
  alerter.Register();
  // An event sent before listening begins would go unheard, so each pass sends another until one
  // arrives. The server delivers events only on commit, hence the commit before each wait.
  do {  // Listening begins a moment after Register.
    alerter.SendEvent("stations loaded");
    transaction.CommitRetaining();
  } while (!heard.WaitFor(100));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  TGDSConnection connection;
  connection.SetProp(prClientLibrary, argv[1]);
  connection.SetProp(prDatabase, argv[2]);
  connection.SetUsername("SYSDBA");
  connection.Connect();
  TGDSTransaction& transaction = connection.InternalTransaction();
  transaction.StartTransaction();
  connection.ExecSQL("create table STATION (ID integer primary key, READINGS integer[2, 3])");
  // The new table must be committed before rows can be loaded into it. Retaining keeps the
  // transaction active, so the steps below go on using it without another StartTransaction.
  transaction.CommitRetaining();

  LoadStations(connection, transaction);
  const TQueryRows total =
      connection.QueryRows(transaction, "select sum(READINGS[2, 3]) from STATION");
  ListColumns(connection, transaction);
  HearOwnEvent(connection, transaction);
  connection.Disconnect();
  // 100 rows of -6 give -600; any other sum makes the exit code 1.
  return total[0][0] == -600 ? 0 : 1;
}
