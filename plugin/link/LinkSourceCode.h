// The host-language source code that recreates a link as the link dialog
// shows it: create the link, bind each column, set the key condition and the
// WHERE clause. The words come from the host's string lists; the text is put
// on the clipboard by the dialog.
#pragma once

#include <string>
#include <vector>

namespace kivo {

struct LinkSourceBinding {
    std::string column;
    std::string fieldReference;  // "[Table]field"
};

struct LinkSource {
    std::string database, table;
    bool updatable = false, useTransactions = false;
    std::vector<LinkSourceBinding> bindings;
    std::string keyColumn, keyTarget;  // written when both are set
    bool hasClause = false;
    std::string clause;                // the query's clause text (host characters, CR line breaks)
};

// The words of the source code (the host's string lists 13260, 8 and 42).
struct LinkSourceWords {
    std::string newLink, linkTest, bind, whereFirst, whereNext, whereEnd, key, charCode;  // 13260 items 2-9
    std::string trueWord, falseWord;     // list 8 items 214 and 215
    std::string ifWord, endIfWord;       // list 42 items 2 and 4
};
LinkSourceWords LoadLinkSourceWords();

// Most characters of the clause on one line of the source.
inline constexpr std::size_t kClausePieceLength = 79;

// The source text, lines ending in carriage returns.
std::string BuildLinkSourceCode(const LinkSource& link, const LinkSourceWords& words);

}  // namespace kivo
