// libpq, loaded when a server link first needs it: its libraries cost more
// to load than the rest of a counter's start, and a shop on its own file
// never uses them. Every libpq function the layer calls.

#include "platform/ondemand/OnDemand.h"

#include <libpq-fe.h>

// Gives one entry per libpq function, each naming a result type, a function, its parameter list
// and the arguments to hand on, and passes them to the on-demand macro together with the library's
// file name. The statement code in PgStatements.cpp calls these functions by their usual libpq
// names, from preparing and pipelining through reading cells to PQclear. The name is written once
// here, so that all entries go to the same library; the 5 is the major number of its binary
// interface, which the signatures below have to match.
#define PG_FUNCTION(Result, name, params, args) ONDEMAND_FUNCTION("libpq.so.5", Result, name, params, args)

extern "C" {
// The parameter list and the argument list each stand in their own parentheses, so that the commas
// inside do not split them into further macro arguments. Both must keep libpq's order: in
// PQgetvalue, tup_num and field_num are both int, so swapping them in the argument list would
// still compile but ask for row 2, column 0 as row 0, column 2. Functions that release memory
// belong with those that hand it out: PQclear for results, PQfreeCancel for PQgetCancel, PQfreemem
// for PQunescapeBytea.
PG_FUNCTION(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
PG_FUNCTION(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
PG_FUNCTION(char*, PQerrorMessage, (const PGconn* conn), (conn))
PG_FUNCTION(int, PQsocket, (const PGconn* conn), (conn))
PG_FUNCTION(PGcancel*, PQgetCancel, (PGconn * conn), (conn))
PG_FUNCTION(void, PQfreeCancel, (PGcancel * cancel), (cancel))
PG_FUNCTION(int, PQcancel, (PGcancel * cancel, char* errbuf, int errbufsize), (cancel, errbuf, errbufsize))
PG_FUNCTION(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))
PG_FUNCTION(PGresult*, PQprepare,
            (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
            (conn, stmtName, query, nParams, paramTypes))
PG_FUNCTION(PGresult*, PQexecPrepared,
            (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
             const int* paramFormats, int resultFormat),
            (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
PG_FUNCTION(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
PG_FUNCTION(char*, PQresultErrorMessage, (const PGresult* res), (res))
PG_FUNCTION(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
PG_FUNCTION(int, PQntuples, (const PGresult* res), (res))
PG_FUNCTION(int, PQnfields, (const PGresult* res), (res))
PG_FUNCTION(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
PG_FUNCTION(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
PG_FUNCTION(char*, PQcmdTuples, (PGresult * res), (res))
PG_FUNCTION(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
PG_FUNCTION(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
PG_FUNCTION(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
PG_FUNCTION(void, PQclear, (PGresult * res), (res))
PG_FUNCTION(PGresult*, PQmakeEmptyPGresult, (PGconn * conn, ExecStatusType status), (conn, status))
PG_FUNCTION(int, PQenterPipelineMode, (PGconn * conn), (conn))
PG_FUNCTION(int, PQexitPipelineMode, (PGconn * conn), (conn))
PG_FUNCTION(int, PQpipelineSync, (PGconn * conn), (conn))
PG_FUNCTION(int, PQsendQueryPrepared,
            (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
             const int* paramFormats, int resultFormat),
            (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
PG_FUNCTION(int, PQsendQueryParams,
            (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
             const int* paramLengths, const int* paramFormats, int resultFormat),
            (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
PG_FUNCTION(PGresult*, PQgetResult, (PGconn * conn), (conn))
PG_FUNCTION(int, PQputCopyData, (PGconn * conn, const char* buffer, int nbytes), (conn, buffer, nbytes))
PG_FUNCTION(int, PQputCopyEnd, (PGconn * conn, const char* errormsg), (conn, errormsg))
PG_FUNCTION(void, PQfreemem, (void* ptr), (ptr))
PG_FUNCTION(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflength),
            (strtext, retbuflength))
}
