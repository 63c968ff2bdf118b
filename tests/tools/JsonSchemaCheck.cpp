/*
 * Passes the documents to the validator on its standard input, with the schema as argument, and
 * returns what it prints.
 */
#include "JsonSchemaCheck.h"

#include "LvlProcess.h"

#ifndef LVL_JSON_SCHEMA
#error "LVL_JSON_SCHEMA must name the schema of lvl's JSON output"
#endif

namespace leveleditor::lvltest {

std::string SchemaViolations(const std::string& lines) {
  const LvlResult result = RunLvl({LVL_JSON_SCHEMA}, ".", lines, std::nullopt, LVL_JSON_VALIDATOR);
  if (result.status == 0 && result.err.empty()) return "";
  // A validator that fails silently still gives a non-empty result, so it cannot pass for
  // conformity.
  return result.out + result.err + (result.out.empty() && result.err.empty() ? "validator failed" : "");
}

}  // namespace leveleditor::lvltest
