// Saving a live link as a link document: the link's names, flags and
// bindings, and its query, described as the document holds them, then
// written to a file of type 'Cont'.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/link/LinkDocument.h"
#include "plugin/link/LinkDocumentFile.h"
#include "plugin/link/LinkRecord.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// The document of `snapshot`: GLOB from its host table and flags, one BIND
// cell per binding in binding order (column name and server type name; host
// field or variable name and host type name; the type names only for
// display), and WHER holding `query` byte for byte. Without a query the
// link's WHERE text, when it has one, becomes a query of clause text alone.
LinkDocumentDescription DescribeLink(const PluginContext& context, const LinkSnapshot& snapshot, tb::Handle query);

// Writes the document of the live `link` (with `query`, see DescribeLink) to
// `path`, created or replaced as SaveLinkDocumentFile does. Answers 0 or the
// first failing step's code; paramErr when `link` is no link.
std::int32_t SaveLinkDocument(const PluginContext& context, tb::Handle link, tb::Handle query,
                              const std::string& path, const ConfirmReplace& confirmReplace);

}  // namespace kivo
