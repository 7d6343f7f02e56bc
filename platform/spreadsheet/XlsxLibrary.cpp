// libxlsxwriter, loaded when a list is first exported: its libraries cost
// more to load at every start than the rest of the login. Every function of
// it the layer calls.

#include "platform/ondemand/OnDemand.h"

#include <xlsxwriter.h>

// Names the library file once, so each entry below gives only its signature. params and args stand
// in parentheses of their own, which keep their commas inside a single macro argument: without
// them the two parameters of workbook_add_worksheet would count as two arguments. args repeats the
// names from params in the same order.
#define XLSX_FUNCTION(Result, name, params, args) ONDEMAND_FUNCTION("libxlsxwriter.so.4", Result, name, params, args)

extern "C" {
// xlsxwriter.h declares these functions with C linkage, so the entries stand inside extern "C" and
// keep its exact signatures. Two of them end a workbook: workbook_close writes the file and then
// frees the workbook, which save() uses, while lxw_workbook_free only frees it, for the destructor
// of a workbook that was never closed.
XLSX_FUNCTION(lxw_workbook*, workbook_new_opt, (const char* filename, lxw_workbook_options* options),
              (filename, options))
XLSX_FUNCTION(lxw_worksheet*, workbook_add_worksheet, (lxw_workbook * workbook, const char* sheetname),
              (workbook, sheetname))
XLSX_FUNCTION(lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))
XLSX_FUNCTION(lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
XLSX_FUNCTION(void, lxw_workbook_free, (lxw_workbook * workbook), (workbook))
XLSX_FUNCTION(char*, lxw_strerror, (lxw_error error_num), (error_num))
XLSX_FUNCTION(void, format_set_bold, (lxw_format * format), (format))
XLSX_FUNCTION(void, format_set_text_wrap, (lxw_format * format), (format))
XLSX_FUNCTION(void, format_set_font_name, (lxw_format * format, const char* font_name), (format, font_name))
XLSX_FUNCTION(void, format_set_font_size, (lxw_format * format, double size), (format, size))
XLSX_FUNCTION(void, worksheet_gridlines, (lxw_worksheet * worksheet, uint8_t option), (worksheet, option))
XLSX_FUNCTION(lxw_error, worksheet_set_row, (lxw_worksheet * worksheet, lxw_row_t row, double height, lxw_format* format),
              (worksheet, row, height, format))
XLSX_FUNCTION(lxw_error, worksheet_write_string,
              (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* string, lxw_format* format),
              (worksheet, row, col, string, format))
XLSX_FUNCTION(lxw_error, worksheet_write_number,
              (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format* format),
              (worksheet, row, col, number, format))
XLSX_FUNCTION(lxw_error, worksheet_write_datetime,
              (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime, lxw_format* format),
              (worksheet, row, col, datetime, format))
XLSX_FUNCTION(void, format_set_num_format, (lxw_format * format, const char* num_format), (format, num_format))
}
