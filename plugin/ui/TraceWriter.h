// The pieces every trace line is made of: labels of string list 13267 in a
// face, numbers, flags, texts, host objects, and the handle lines (login,
// connection, login or connection, link). Each writes at once; the callers
// decide whether a kind of line is wanted (window open, switch on).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/ui/DebugText.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
struct TraceState;

// The characters of a TextBlock (int16 length, handle); empty when its
// handle does not resolve. The length is bounded by the handle's size.
std::string TextBlockChars(const std::uint8_t* textBlock);

class TraceWriter {
public:
    TraceWriter(PluginContext& context, TraceState& trace) : context_(context), trace_(trace) {}

    PluginContext& context() const { return context_; }
    TraceState& trace() const { return trace_; }

    // TraceLabel: item `item` of string list 13267 in `face`.
    void Label(std::int16_t item, std::uint8_t face, bool endLine);
    void Text(std::string_view text, std::uint8_t face, bool endLine);
    // TraceNumber: the decimal text of n, in parentheses when asked.
    void Number(std::int32_t n, std::uint8_t face, bool endLine, bool parentheses = false);
    // Label 2 (true) or 1 (false), plain.
    void FlagWord(bool value, bool endLine);
    void EndLine();

    // A leading label in italic, then the value plain and an end of line.
    void LabelledString(std::int16_t item, std::string_view value);
    void LabelledNumber(std::int16_t item, std::int32_t value);
    void LabelledFlag(std::int16_t item, bool value);
    // An empty text gives the label and the end of line only.
    void LabelledText(std::int16_t item, std::string_view text);

    // The name, then for a field reference its table and field numbers, for
    // a variable the word of its kind.
    void HostObject(std::string_view name);
    void LabelledHostObject(std::int16_t item, std::string_view name);

    // Handle lines.
    void ConnectionLine(tb::Handle connection);
    void LoginOrConnectionLine(tb::Handle handle);
    void LoginLine(tb::Handle login);
    void LinkLine(tb::Handle link);

private:
    void HandleNumber(tb::Handle handle, bool endLine);
    void ConnectionStatusWord(tb::Handle connection);

    PluginContext& context_;
    TraceState& trace_;
};

}  // namespace kivo
