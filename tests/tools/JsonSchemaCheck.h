#pragma once
// Checking lvl's JSON output against the schema that documents it, with Debian's
// python3-jsonschema.

#include <string>

namespace leveleditor::lvltest {

// The violations of the schema by the JSON documents in `lines` (one per line),
// one line each; empty when every document conforms.
std::string SchemaViolations(const std::string& lines);

}  // namespace leveleditor::lvltest
