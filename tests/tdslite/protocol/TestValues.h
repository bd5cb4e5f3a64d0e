// Small builders of columns and values shared by the protocol tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Engine.h"

namespace tdslite::testing {

inline Column Col(std::string name, SybType type, std::int32_t length, bool nullable = false) {
    Column c;
    c.name = std::move(name);
    c.type = type;
    c.maxLength = length;
    c.nullable = nullable;
    return c;
}

inline Value Int(std::int64_t v) {
    Value x;
    x.kind = Value::Kind::Integer;
    x.integer = v;
    return x;
}

inline Value Str(std::string s) {
    Value x;
    x.kind = Value::Kind::Bytes;
    x.bytes = std::move(s);
    return x;
}

}  // namespace tdslite::testing
