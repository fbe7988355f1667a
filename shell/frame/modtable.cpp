/*
 * Describes each module once, so that the shell's launcher, the installer and the modules' own
 * start code agree on its program file, caption tag and command file form. They index the table by
 * ModuleName, so rows must follow that enum's order.
 */
#include "frame/modtable.h"

#include <iterator>

const ModuleRow module_table[] = {
    // program, tag, form, keeps_file, banner_late, cannot_open
    {"fenx.exe", "FENX", CMD_TOKEN_FORM, false, false, MODULE_GOES_ON},  // no names: its usage text
    {"btoa.exe", "BTOA", CMD_TOKEN_FORM, false, false, 1},
    {"mime.exe", "MIME", CMD_MIME_LINE_FORM, true, false, 1},
    {"parvel.exe", "PARVEL", CMD_TOKEN_FORM, false, true, 1},
    {"ship.exe", "SHIP", CMD_TOKEN_FORM, false, false, 1},
    {"tavrix.exe", "TAVRIX", CMD_TOKEN_FORM, false, false, 1},
    {"ozt.exe", "OZT", CMD_TOKEN_FORM, false, false, 1},
    {"hoxl.exe", "HOXL", CMD_TOKEN_FORM, false, false, 1},
    {"ekh.exe", "EKH", CMD_TOKEN_FORM, false, false, 1},
    {"filter.exe", "FILTER", CMD_FILTER_LINE_FORM, false, false, 1},
};
// Only the count is checked here, not the order of the rows.
static_assert(std::size(module_table) == MODULE_COUNT, "a row for every module");
