// Which argument lines each command writes: one row per command that writes
// any, one entry per argument position of its command-table row. The line's
// form follows the argument's shape (and, for handles, the command's
// validation); the row gives the label and the exceptions. Commands without
// a row write no argument lines.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "plugin/core/CommandTable.h"
#include "plugin/ui/TraceLabels.h"

namespace kivo {

enum class ArgLineKind : std::uint8_t {
    Skip,            // the argument writes no line
    Handle,          // login, connection, login-or-connection or link line (see HandleLineOf)
    Value,           // labelled by shape: S string, L and I number, F flag, T text, O host object
                     // (label 0: the host object without a label)
    LowWord,         // a long argument shown as its low 16 bits
    AsFlag,          // an integer argument shown as a flag
    OptionName,      // label 93 italic, then label 93 + option plain
    OptionalObject,  // a labelled host object, only when the name is not empty
    ObjectList,      // labelled host objects from this argument on, up to the first empty name (command 62)
    NameArray,       // a labelled host object per element of a string or text array (command 90)
    RowLimit,        // label 109 and the limit, or label 110 when it is 0 (command 90)
};

struct ArgLine {
    ArgLineKind kind = ArgLineKind::Skip;
    std::int16_t label = 0;
};

enum ArgumentLineFlags : std::uint8_t {
    kLinesUnderResults = 1,  // written while TraceResults (not TraceArguments) is on
    kLinesAfterCall = 2,     // written after the command's work, before its result line
};

struct ArgumentLines {
    std::int16_t selector;
    std::array<ArgLine, kMaxArgs> lines;
    std::uint8_t flags = 0;
};

namespace arglines {
constexpr ArgLine H{ArgLineKind::Handle, 0};
constexpr ArgLine X{ArgLineKind::Skip, 0};
constexpr ArgLine Obj{ArgLineKind::Value, 0};
constexpr ArgLine V(std::int16_t item) { return {ArgLineKind::Value, item}; }
constexpr ArgLine Low(std::int16_t item) { return {ArgLineKind::LowWord, item}; }
constexpr ArgLine AsFlag(std::int16_t item) { return {ArgLineKind::AsFlag, item}; }
constexpr ArgLine Opt{ArgLineKind::OptionName, label::kOptionBase};
constexpr ArgLine MaybeObj(std::int16_t item) { return {ArgLineKind::OptionalObject, item}; }
constexpr ArgLine Objs(std::int16_t item) { return {ArgLineKind::ObjectList, item}; }
constexpr ArgLine Names(std::int16_t item) { return {ArgLineKind::NameArray, item}; }
constexpr ArgLine Limit{ArgLineKind::RowLimit, label::kRowLimit};

using namespace label;
inline constexpr std::array kArgumentLines = {
    ArgumentLines{5, {H}},
    ArgumentLines{6, {H, V(kCommandText)}},
    ArgumentLines{7, {H}},
    ArgumentLines{8, {H}},
    ArgumentLines{9, {H}},
    ArgumentLines{10, {H, V(kNumber), Obj}},
    ArgumentLines{11, {H}},
    ArgumentLines{12, {Opt}},
    ArgumentLines{13, {H}},
    ArgumentLines{14, {H}},
    ArgumentLines{15, {H}},
    ArgumentLines{16, {H, X}},
    ArgumentLines{17, {H, V(kOptionNumber), V(kOptionParameter)}},
    ArgumentLines{18, {H}},
    ArgumentLines{19, {H, Low(kNumber)}},
    ArgumentLines{20, {H, Low(kNumber)}},
    ArgumentLines{21, {H}},
    ArgumentLines{22, {H}},
    ArgumentLines{23, {H}},
    ArgumentLines{24, {H}},
    ArgumentLines{25, {H}},
    ArgumentLines{27, {H, Low(kNumber)}},
    ArgumentLines{29, {V(kNote)}},
    ArgumentLines{30, {H, V(kOptionNumber), V(kOptionParameter)}},
    ArgumentLines{31, {H}},
    ArgumentLines{32, {AsFlag(kCompactFlag)}},
    ArgumentLines{33, {H}},
    ArgumentLines{34, {H}},
    ArgumentLines{35, {H, V(kComputeId)}},
    ArgumentLines{36, {H}},
    ArgumentLines{37, {H}},
    ArgumentLines{38, {H}},
    ArgumentLines{39, {H, Low(kNumber)}},
    ArgumentLines{40, {V(kTypeToken)}},
    ArgumentLines{41, {H}},
    ArgumentLines{42, {H, V(kNumber)}},
    ArgumentLines{43, {Opt, V(kOptionValue)}},
    ArgumentLines{44, {V(kSeconds)}},
    ArgumentLines{45, {V(kCount)}},
    ArgumentLines{46, {H, V(kOptionNumber), V(kOptionParameter)}},
    ArgumentLines{47, {V(kSeconds)}},
    ArgumentLines{48, {H}},
    ArgumentLines{49, {H}},
    ArgumentLines{55, {H}},
    ArgumentLines{60, {H, V(kTargetArray)}, kLinesUnderResults},
    ArgumentLines{61, {H, V(kDatabase), V(kTargetArray), MaybeObj(kTargetArray)}},
    ArgumentLines{62, {H, V(kCommandText), Objs(kTargetArray)}},
    ArgumentLines{63, {H, V(kDatabase)}},
    ArgumentLines{64, {H, V(kDatabase), V(kTable), V(kTargetArray), MaybeObj(kTargetArray)}},
    ArgumentLines{65, {H, V(kDatabase), X, X}},
    ArgumentLines{66, {H, V(kDatabase), V(kTable), V(kUpdatable), V(kUseTransactions), H}},
    ArgumentLines{67, {H, V(kDocument), H}},
    ArgumentLines{68, {H}},
    ArgumentLines{69, {H, V(kColumnName), V(kTarget)}},
    ArgumentLines{70, {H, V(kColumnName), V(kTarget)}},
    ArgumentLines{71, {H, V(kWhereClause), V(kExtraTables)}},
    ArgumentLines{72, {H}},
    ArgumentLines{73, {H, X}},
    ArgumentLines{74, {H, V(kRowOrElement), V(kCloseFlag)}},
    ArgumentLines{75, {H, V(kRowOrElement), V(kCloseFlag)}},
    ArgumentLines{76, {H, V(kRowOrElement), V(kCloseFlag)}},
    ArgumentLines{77, {H}},
    ArgumentLines{78, {H, V(kSavePoint)}},
    ArgumentLines{79, {H, V(kSavePoint)}},
    ArgumentLines{80, {H}},
    ArgumentLines{84, {H, V(kDatabase), V(kHostTableNumber)}},
    ArgumentLines{88, {H}},
    ArgumentLines{89, {H}},
    ArgumentLines{90, {H, V(kCommandText), Names(kTargetArray), Limit}},
    ArgumentLines{91, {H}},
    ArgumentLines{96, {H, V(kColumnName), V(kTextPointer), V(kTimestamp), V(kLogFlag), V(kSize), Obj, X}},
    ArgumentLines{97, {H, V(kSize), Obj}},
    ArgumentLines{98, {H, V(kNumber)}},
    ArgumentLines{99, {H, V(kNumber)}},
    ArgumentLines{100, {H}},
    ArgumentLines{101, {H, V(kTimestamp), V(kNumber)}},
    ArgumentLines{102, {H, Obj, V(kSize), X}},
    ArgumentLines{103, {H}},
    ArgumentLines{104, {H, V(kTableNumber), V(kTableName)}},
    ArgumentLines{105, {H}},
    ArgumentLines{106, {H, V(kTimestamp), V(kTableNumber), V(kTableName)}},
    ArgumentLines{107, {H, V(kNumber)}},
    ArgumentLines{108, {H, V(kNumber)}},
    ArgumentLines{109, {H, V(kTableNumber)}},
    ArgumentLines{110, {H}},
    ArgumentLines{111, {H, V(kTableNumber)}},
    ArgumentLines{112, {H, V(kNumber), X}},
    ArgumentLines{113, {H}},
    ArgumentLines{114, {H, V(kReturnNumber), Obj, Obj, V(kServerType)}, kLinesAfterCall},
    ArgumentLines{115, {H}},
    ArgumentLines{116, {H}},
    ArgumentLines{117, {H, V(kProcedure), V(kProcedureOptions)}},
    ArgumentLines{118, {H, V(kParameterName), V(kParameterStatus), Obj}},
    ArgumentLines{119, {H}},
};
}  // namespace arglines

// The row of `selector`, or nullptr when the command writes no argument lines.
constexpr const ArgumentLines* FindArgumentLines(int selector) {
    const auto& rows = arglines::kArgumentLines;
    const auto* row = std::lower_bound(rows.begin(), rows.end(), selector,
                                       [](const ArgumentLines& r, int s) { return r.selector < s; });
    return row != rows.end() && row->selector == selector ? row : nullptr;
}

// ---- checks against the command table --------------------------------------

// Whether a line of `kind` can be written from an argument of `shape`.
constexpr bool LineFitsShape(ArgLineKind kind, ArgShape shape) {
    switch (kind) {
        case ArgLineKind::Skip: return true;
        case ArgLineKind::Handle: return shape == ArgShape::Handle;
        case ArgLineKind::Value:
            return shape != ArgShape::Handle && shape != ArgShape::Array;
        case ArgLineKind::LowWord: return shape == ArgShape::Long;
        case ArgLineKind::AsFlag:
        case ArgLineKind::OptionName:
        case ArgLineKind::RowLimit: return shape == ArgShape::Integer;
        case ArgLineKind::OptionalObject:
        case ArgLineKind::ObjectList: return shape == ArgShape::Object;
        case ArgLineKind::NameArray: return shape == ArgShape::Array;
    }
    return false;
}

constexpr bool ArgumentLinesFitTable() {
    const auto& rows = arglines::kArgumentLines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0 && rows[r - 1].selector >= rows[r].selector) return false;  // sorted, no repeats
        // By index, not by comparing FindCommand's pointer with null: GCC 12
        // does not evaluate that comparison at compile time under UBSan.
        const int selector = rows[r].selector;
        if (selector < kFirstSelector || selector > kLastSelector) return false;
        const CommandSpec* command = &kCommandTable[static_cast<std::size_t>(selector - kFirstSelector)];
        if (command->name.empty()) return false;
        for (int i = 0; i < kMaxArgs; ++i) {
            const ArgLine& line = rows[r].lines[static_cast<std::size_t>(i)];
            if (i >= command->argCount()) {
                if (line.kind != ArgLineKind::Skip) return false;
                continue;
            }
            const ArgSpec& arg = command->args[static_cast<std::size_t>(i)];
            if (!LineFitsShape(line.kind, arg.shape)) return false;
            if (line.kind != ArgLineKind::Skip && line.kind != ArgLineKind::Handle &&
                (line.label < 0 || line.label > label::kLast))
                return false;
        }
    }
    return true;
}
static_assert(ArgumentLinesFitTable(),
              "every argument-line row must name a command, follow its argument shapes and use known labels");

}  // namespace kivo
