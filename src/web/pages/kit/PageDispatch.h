// The dispatcher every page module shares: one table per module word, one row per command
// word, each row naming how its word is compared, the rights of which one opens it, what a
// Cancel button does and what runs. The tables are constant and the dispatcher keeps no
// state, so any number of connection threads may run it at once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ov {

class THttpConnection;
class THttpRequest;
class THttpServer;

// What the functions of a row are handed; a module derives its own call from it to add its
// page base and what else its pages take.
struct TPageCall {
  THttpServer& server;
  THttpConnection& connection;
  THttpRequest& request;
  std::string_view command;
  // Set by a row that leaves the request to the server's 404 after all (a word it serves
  // only with one of its buttons).
  bool unserved = false;
};

enum class TWordCase : uint8_t { kExact, kAnyCase };

// What a row does to the stored data, and so which requests may run it.
enum class TRowEffect : uint8_t {
  // Shows something (a list, a form, a confirmation): any method.
  kView,
  // A command link (activate, delete, test now ...): a GET acts only when the browser says
  // it came from a page of this server (Sec-Fetch-Site "same-origin"); any other GET (a link
  // opened from a mail or chat program, a script) gets a confirmation page whose button
  // posts the same request. A POST acts (the router has refused foreign origins).
  kAction,
  // A form's store: POST only; a GET is answered 405.
  kStore,
};

template <typename Call>
struct TPageRow {
  const char* word;
  TWordCase wordCase;
  // Any one of these bits opens the row; 0: the dispatcher checks none (the page may).
  uint32_t rights;
  // Answers a request with a "btnCancel" parameter in place of the page, before the access
  // check: a cancelled form is never stored. Null: the row has no Cancel button.
  void (*cancel)(Call& call);
  // The page; null while it is not served (the request is left to the server's 404).
  void (*run)(Call& call);
  TRowEffect effect;
};

template <typename Row>
struct TPageTable {
  const char* word;
  std::span<const Row> rows;
};

// What the modules' dispatchers do differently.
struct TPageRules {
  // A request the page left unanswered (a missing id or form field) gets 400; otherwise the
  // server answers 404.
  bool badRequestWhenUnanswered;
};

bool MatchesPageWord(const char* rowWord, TWordCase wordCase, std::string_view word);
// An image button posts its name with a suffix ("btnCancel.x").
bool IsCancelPosted(const THttpRequest& request);
// The 400 of TPageRules for a call its row left unanswered.
void FinishPageCall(TPageCall& call, const TPageRules& rules);
// The access check of a row with rights (CheckPageAccess): true to go on, else it has
// answered the refusal.
bool CheckRowAccess(TPageCall& call, uint32_t rights);
// Whether the request's method may run a row of that effect (see TRowEffect): true to go
// on, else it has answered (405, or the confirmation page of a command link).
bool CheckRowMethod(TPageCall& call, TRowEffect effect);
// The Cancel of most forms: back to the request's "lasturl" (see RedirectToLastUrl).
void RedirectCallToLastUrl(TPageCall& call);
template <typename Call>
void CancelToLastUrl(Call& call) {
  RedirectCallToLastUrl(call);
}

// The row of the exact module word and the command word; null when there is none.
template <typename Row>
const Row* FindPageRow(std::span<const TPageTable<Row>> tables, std::string_view moduleWord,
                       std::string_view commandWord) {
  for (const TPageTable<Row>& table : tables) {
    if (moduleWord != table.word) continue;
    for (const Row& row : table.rows) {
      if (MatchesPageWord(row.word, row.wordCase, commandWord)) return &row;
    }
    return nullptr;
  }
  return nullptr;
}

// The Cancel button (it stores nothing, so any method may press it), else the access check,
// else (for a served page) the method check and the page; then the 400 of the rules.
template <typename Row, typename Call>
void RunPageRow(const Row& row, Call& call, const TPageRules& rules) {
  if (row.cancel != nullptr && IsCancelPosted(call.request)) {
    row.cancel(call);
  } else if (row.rights != 0 && !CheckRowAccess(call, row.rights)) {
    return;
  } else if (row.run == nullptr) {
    call.unserved = true;
  } else if (CheckRowMethod(call, row.effect)) {
    row.run(call);
  } else {
    return;
  }
  FinishPageCall(call, rules);
}

// Finds the row and runs it on the call `makeCall(row)` builds. An unknown word stays
// unanswered: the server's 404 tells the browser at once.
template <typename Row, typename MakeCall>
void DispatchPage(std::span<const TPageTable<Row>> tables, std::string_view moduleWord,
                  std::string_view commandWord, const TPageRules& rules, MakeCall&& makeCall) {
  const Row* row = FindPageRow<Row>(tables, moduleWord, commandWord);
  if (row == nullptr) return;
  auto call = makeCall(*row);
  RunPageRow(*row, call, rules);
}

}  // namespace ov
