/* The least program of bare client calls that does the work that bench/driver.py measures the
 * module at: one statement handle for the run, a query prepared again for each execution and its
 * cursor closed after the last row, every parameter bound, every column fetched.
 *
 *   bench-driver-peer DATABASE fetch|insert|select COUNT      prints the seconds taken
 */
#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Fetch returns 100 after the last row, which Check has to let through as no error.
enum { kColumns = 5, kDialect = 3, kEndOfRows = 100 };

static ISC_STATUS_ARRAY status;
static isc_db_handle database;
static isc_tr_handle transaction;
static isc_stmt_handle statement;

// Both areas point here, so a fetch overwrites the values bound as parameters.
static struct {
  int id;
  ISC_INT64 big;
  double real;
  // The layout of SQL_VARYING: a two-byte length, then the characters.
  struct {
    short length;
    char text[160];
  } name;
  ISC_TIMESTAMP moment;
} row;
static short nulls[kColumns];

// The end-of-rows code is returned rather than swallowed, because the loop in Select stops on it.
static ISC_STATUS Check(ISC_STATUS result) {
  if (result != 0 && result != kEndOfRows) {
    isc_print_status(status);
    exit(1);
  }
  return result;
}

// The zeroed `sqld` describes no columns until a prepare or describe fills it, while `sqln` tells
// the client how many fit.
static XSQLDA* NewArea(void) {
  XSQLDA* area = calloc(1, XSQLDA_LENGTH(kColumns));
  area->version = SQLDA_VERSION1;
  area->sqln = kColumns;
  return area;
}

// Relies on `sqld`, so it must follow the describe calls. The keyed select has one parameter,
// which lands on row.id; a statement without parameters leaves its input untouched. `sqld` may not
// exceed kColumns.
static void AimAtRow(XSQLDA* area) {
  void* values[kColumns] = {&row.id, &row.big, &row.real, &row.name, &row.moment};
  for (int column = 0; column < area->sqld; ++column) {
    area->sqlvar[column].sqldata = values[column];
    area->sqlvar[column].sqlind = &nulls[column];
  }
}

// Prepares `sql` on the run's one statement handle, which drops what it held before.
static void Prepare(const char* sql, XSQLDA* input, XSQLDA* output) {
  Check(isc_dsql_prepare(status, &transaction, &statement, 0, sql, kDialect, output));
  Check(isc_dsql_describe_bind(status, &statement, SQLDA_VERSION1, input));
  AimAtRow(input);
  AimAtRow(output);
}

static int Select(const char* sql, XSQLDA* input, XSQLDA* output) {
  Prepare(sql, input, output);
  Check(isc_dsql_execute(status, &transaction, &statement, SQLDA_VERSION1, input));
  int rows = 0;
  while (Check(isc_dsql_fetch(status, &statement, SQLDA_VERSION1, output)) == 0) ++rows;
  // Closes the cursor but keeps the handle for the next Prepare.
  Check(isc_dsql_free_statement(status, &statement, DSQL_close));
  return rows;
}

// Prepares once: the bound addresses stay fixed, so changing `row` is enough to give the next
// execution new values.
static int Insert(int count, XSQLDA* input, XSQLDA* output) {
  Prepare("insert into SINK values (?, ?, ?, ?, ?)", input, output);
  for (row.id = 0; row.id < count; ++row.id) {
    // The LL suffix widens the product to 64 bits; in 32 it would overflow from id 2148 on.
    row.big = row.id * 1000003LL;
    row.real = row.id / 7.0;
    // sprintf returns the length without the closing null: 13 for "name number 7".
    row.name.length = (short)sprintf(row.name.text, "name number %d", row.id);
    // The time part counts ten-thousandths of a second, so each row is one second later on the
    // same day.
    row.moment = (ISC_TIMESTAMP){60000, row.id * 10000U};
    Check(isc_dsql_execute(status, &transaction, &statement, SQLDA_VERSION1, input));
  }
  return count;
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // Each text item is a tag, a byte count and that many bytes, with no closing null, hence the
  // `sizeof` in the attach call.
  const char login[] = {isc_dpb_version1,
                        isc_dpb_user_name,
                        6,
                        'S',
                        'Y',
                        'S',
                        'D',
                        'B',
                        'A',
                        isc_dpb_lc_ctype,
                        4,
                        'U',
                        'T',
                        'F',
                        '8'};
  const char isolation[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                            isc_tpb_nowait, isc_tpb_write};
  Check(isc_attach_database(status, 0, argv[1], &database, sizeof login, login));
  XSQLDA* input = NewArea();
  XSQLDA* output = NewArea();
  const int count = atoi(argv[3]);
  int rows = 0;

  // Connecting is left out of the time; allocating the handle and starting the transaction are in
  // it.
  const double start = Now();
  Check(isc_dsql_allocate_statement(status, &database, &statement));
  Check(isc_start_transaction(status, &transaction, 1, &database, sizeof isolation, isolation));
  if (strcmp(argv[2], "fetch") == 0) {
    rows = Select("select * from SOURCE", input, output);
  } else if (strcmp(argv[2], "insert") == 0) {
    rows = Insert(count, input, output);
  } else {
    for (int key = 0; key < count; ++key) {
      // Set anew for each query, since the last fetch may have overwritten it.
      row.id = key;
      rows += Select("select * from SOURCE where ID = ?", input, output);
    }
  }
  printf("%f\n", Now() - start);

  Check(isc_dsql_free_statement(status, &statement, DSQL_drop));

  // Undoes the inserts, so the next run finds SINK as this one did.
  Check(isc_rollback_transaction(status, &transaction));
  Check(isc_detach_database(status, &database));
  free(input);
  free(output);
  return rows == count ? 0 : 1;
}
