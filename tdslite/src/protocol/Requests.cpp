// Parsing of client requests (see Requests.h).
#include "protocol/Requests.h"

#include "protocol/TdsConstants.h"
#include "protocol/WireTypes.h"

namespace tdslite::protocol {
namespace {

// Being constexpr lets the result serve as a case label in ParseRequest.
constexpr std::uint8_t tok(Token t) { return static_cast<std::uint8_t>(t); }

}  // namespace

// Works in two passes: the format token yields names, flags and types, then the values, which
// carry no types of their own, are decoded by position. Every false return sets `error`, and
// `params` may then be partly filled.
bool ParseParams(ByteReader& in, bool wide, std::vector<RpcParam>& params, std::string& error) {
    const std::size_t length = wide ? in.u32() : in.u16();
    // A separate reader confined to the token's declared length keeps a bad description from
    // consuming the bytes of the PARAMS token behind it.
    ByteReader format(in.take(length), in.order());
    if (in.failed()) {
        error = "parameter format truncated";
        return false;
    }
    const std::uint16_t count = format.u16();
    std::vector<WireType> types;
    params.clear();
    for (std::uint16_t i = 0; i < count && !format.failed(); ++i) {
        RpcParam p;
        std::string name = format.bstring();
        // The wide form differs in two places, the length above and this status: four bytes
        // instead of one. The count is 16 bits in both.
        const std::uint32_t status = wide ? format.u32() : format.u8();
        const std::int32_t userType = format.i32();
        const std::uint8_t typeCode = format.u8();
        // Stops before a type is decoded from bytes that were not there; the check after the loop
        // reports it.
        if (format.failed()) break;
        std::string table;
        const auto type = DecodeTypeInfo(format, typeCode, &table);
        if (!type) {
            error = "unsupported parameter type " + std::to_string(typeCode);
            return false;
        }
        format.skip(format.u8());  // locale
        // The name is moved into the column here, so `p.name` has to be copied back from the
        // column afterwards.
        p.format = ColumnFor(*type, std::move(name));
        p.format.userType = userType;
        p.name = p.format.name;
        p.output = (status & kParamOutput) != 0;
        params.push_back(std::move(p));
        // Grows in step with `params`, since the value loop uses one index for both.
        types.push_back(*type);
    }
    if (format.failed()) {
        error = "parameter format malformed";
        return false;
    }
    if (in.u8() != tok(Token::Params)) {
        error = "parameter format not followed by PARAMS";
        return false;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        params[i].value = DecodeValue(in, types[i]);
        if (in.failed()) {
            error = "parameter values truncated";
            return false;
        }
    }
    return true;
}

// Dispatches on the first byte and fills either `request` or `error`, so callers can tell failure
// by the missing request.
RequestParseResult ParseRequest(std::span<const std::uint8_t> payload, ByteOrder order) {
    RequestParseResult result;
    ByteReader in(payload, order);
    const std::uint8_t token = in.u8();
    if (in.failed()) {
        result.error = "empty request";
        return result;
    }
    switch (token) {
    case tok(Token::Language): {
        const std::uint32_t length = in.u32();
        // The length counts the status byte as well as the text: 9 means one status byte and 8
        // bytes such as "select 1". Refusing 0 keeps `length - 1` from wrapping around.
        if (length < 1 || length > in.remaining()) {
            result.error = "LANGUAGE length out of range";
            return result;
        }
        const std::uint8_t status = in.u8();
        LanguageRequest lang{in.string(length - 1), {}};
        // A set flag with nothing behind the text is accepted as a request without parameters.
        if ((status & kLanguageHasParams) != 0 && !in.atEnd()) {
            const std::uint8_t fmt = in.u8();
            if ((fmt != tok(Token::ParamFmt) && fmt != tok(Token::ParamFmt2)) ||
                !ParseParams(in, fmt == tok(Token::ParamFmt2), lang.params, result.error)) {
                // The error is still empty only when the token byte was wrong, because ParseParams
                // was then not called.
                if (result.error.empty()) result.error = "LANGUAGE parameters malformed";
                return result;
            }
        }
        if (in.failed()) {
            result.error = "LANGUAGE token truncated";
            return result;
        }
        result.request = std::move(lang);
        return result;
    }
    case tok(Token::DbRpc): {
        const std::uint16_t length = in.u16();
        // `body` is limited to the token, while `in` already stands behind it, where the
        // parameters begin.
        ByteReader body(in.take(length), order);
        RpcRequest rpc;
        rpc.procedure = body.bstring();
        const std::uint16_t options = body.u16();
        if (in.failed() || body.failed()) {
            result.error = "DBRPC token truncated";
            return result;
        }
        // Bytes left after the token are parsed as parameters even when the option bit is clear,
        // unlike in LANGUAGE and DYNAMIC, where the flag is required.
        if ((options & kRpcHasParams) != 0 || !in.atEnd()) {
            const std::uint8_t fmt = in.u8();
            if (fmt != tok(Token::ParamFmt) && fmt != tok(Token::ParamFmt2)) {
                result.error = "DBRPC not followed by PARAMFMT";
                return result;
            }
            if (!ParseParams(in, fmt == tok(Token::ParamFmt2), rpc.params, result.error)) return result;
        }
        result.request = std::move(rpc);
        return result;
    }
    case tok(Token::Option): {
        const std::uint16_t length = in.u16();
        ByteReader body(in.take(length), order);
        OptionRequest option;
        option.command = body.u8();
        option.option = body.u8();
        const std::uint8_t argLength = body.u8();
        const auto arg = body.take(argLength);
        // The token must be filled exactly: three single bytes plus the argument, so an argument
        // of 4 bytes needs a length of 7.
        if (in.failed() || body.failed() || !body.atEnd()) {
            result.error = "OPTIONCMD token malformed";
            return result;
        }
        option.argument.assign(arg.begin(), arg.end());
        result.request = std::move(option);
        return result;
    }
    case tok(Token::Dynamic): {
        const std::uint16_t length = in.u16();
        ByteReader body(in.take(length), order);
        DynamicRequest dynamic;
        dynamic.type = body.u8();
        const std::uint8_t status = body.u8();
        dynamic.id = body.bstring();
        // The statement is optional: a body that ends after the id leaves it empty. Otherwise a
        // 16-bit length precedes the text, and the check below refuses bytes beyond it.
        if (!body.atEnd()) dynamic.statement = body.string(body.u16());
        if (in.failed() || body.failed() || !body.atEnd()) {
            result.error = "DYNAMIC token malformed";
            return result;
        }
        // Here only the status bit decides; bytes after the token are not examined when it is
        // clear.
        if ((status & kDynamicHasParams) != 0) {
            const std::uint8_t fmt = in.u8();
            if (fmt != tok(Token::ParamFmt) && fmt != tok(Token::ParamFmt2)) {
                result.error = "DYNAMIC not followed by PARAMFMT";
                return result;
            }
            if (!ParseParams(in, fmt == tok(Token::ParamFmt2), dynamic.params, result.error)) return result;
        }
        result.request = std::move(dynamic);
        return result;
    }
    case tok(Token::Logout):
        // The token byte alone makes the request; nothing after it is read.
        result.request = LogoutRequest{};
        return result;
    default:
        result.error = "unsupported request token " + std::to_string(token);
        return result;
    }
}

BulkParseResult ParseBulk(std::span<const std::uint8_t> payload, ByteOrder order) {
    BulkParseResult result;
    ByteReader in(payload, order);
    const std::uint32_t length = in.u32();
    // The length must cover the rest of the payload exactly, neither more nor less. A length of 0
    // with nothing behind it is valid and gives an empty string, distinct from the unset `data` of
    // an error.
    if (in.failed() || length != in.remaining()) {
        result.error = "bulk data length does not match the packet";
        return result;
    }
    result.data = in.string(length);
    return result;
}

}  // namespace tdslite::protocol
