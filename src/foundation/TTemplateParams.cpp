#include "foundation/TTemplateParams.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/TTemplateOutput.h"
#include "foundation/TTemplateSource.h"
#include "foundation/TTemplateVariable.h"

namespace ov {
namespace {

constexpr std::string_view kTagStart = "<TMPL_";
constexpr std::string_view kLoopOpen = "<TMPL_LOOP";
constexpr std::string_view kLoopClose = "</TMPL_LOOP";
constexpr std::string_view kIfOpen = "<TMPL_IF";
constexpr std::string_view kIfClose = "</TMPL_IF";
constexpr std::string_view kElse = "<TMPL_ELSE";
// Behind a block the scan resumes the length of the complete closing tag after its start,
// and an ELSE part starts the length of "<TMPL_ELSE>" after the ELSE tag.
constexpr size_t kLoopCloseTagLength = 12;  // "</TMPL_LOOP>"
constexpr size_t kIfCloseTagLength = 10;    // "</TMPL_IF>"
constexpr size_t kElseTagLength = 11;       // "<TMPL_ELSE>"
// Each of a tag's two parts (name, attributes) holds at most this many characters.
constexpr int kMaxTagPart = 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lower-case tags ("<tmpl_var name=...>", "</tmpl_loop>") are upper-cased up to their ">",
// attribute values included; any other mix of cases is left alone and stays text.
void UpperCaseLowerTags(std::string& text) {
  for (std::string_view pattern : {std::string_view("<tmpl"), std::string_view("</tmpl")}) {
    size_t pos = text.find(pattern);
    while (pos != std::string::npos) {
      size_t end = text.find('>', pos);
      if (end == std::string::npos) end = text.size();
      for (size_t i = pos; i < end; ++i) text[i] = AsciiToUpper(text[i]);
      pos = text.find(pattern, end);
    }
  }
}

// The condition of TMPL_IF: the decimal integer at the start of the value is not 0.
bool IsTrueValue(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  for (; i < value.size() && IsDigit(value[i]); ++i) {
    if (value[i] != '0') return true;
  }
  return false;
}

// One parsed tag: its name part, its attribute part and how many characters it took.
// The parts are not cleared: only their first nameLength / attrLength characters are read,
// and a loop's rows meet a scratch tag in every row.
struct TTag {
  std::array<char, kMaxTagPart> name;
  std::array<char, kMaxTagPart> attr;
  int nameLength = 0;
  int attrLength = 0;
  size_t consumed = 0;

  std::string_view Name() const { return {name.data(), static_cast<size_t>(nameLength)}; }

  // The NAME value: the attributes from their sixth character on (they are expected to begin
  // with NAME=), without one leading and one trailing double quote. Single quotes stay.
  std::string_view NameValue() const {
    std::string_view attrs(attr.data(), static_cast<size_t>(attrLength));
    if (attrs.find("NAME=") == std::string_view::npos &&
        attrs.find("name=") == std::string_view::npos) {
      return {};
    }
    std::string_view value = attrs.substr(5);
    if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
    return value;
  }
};

// REQUIRES: text begins with "<". Blanks are dropped; the first one switches from the name
// to the attributes. A part that reaches its limit ends the scan at the character just
// stored, which is where processing resumes, so the rest of an overlong tag becomes text.
TTag ParseTag(std::string_view text) {
  TTag tag;
  size_t i = 1;
  if (i < text.size() && text[i] == '>') {
    tag.consumed = 2;
    return tag;
  }
  bool inAttributes = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '>') {
      ++i;
      break;
    }
    if (c == ' ') {
      inAttributes = true;
      continue;
    }
    if (inAttributes) {
      tag.attr[static_cast<size_t>(tag.attrLength++)] = c;
      if (tag.attrLength == kMaxTagPart) break;
    } else {
      tag.name[static_cast<size_t>(tag.nameLength++)] = c;
      if (tag.nameLength == kMaxTagPart) break;
    }
  }
  tag.consumed = i;
  return tag;
}

// Where the opening and closing strings of one block kind lie in a text, so that the closing
// tag matching an opening (and the ELSE of an IF) is found with a binary search instead of a
// scan from every opening - a text full of unclosed openings would otherwise take quadratic
// time. The result equals a scan that counts openings and closings from the opening on.
class TBlockIndex {
 public:
  // Calls come in text order.
  void AddOpening(size_t pos) { AddEvent(pos, +1); }
  void AddClosing(size_t pos) {
    AddEvent(pos, -1);
    m_closingsByDepth[m_depth].push_back(pos);
  }
  // An ELSE belongs to the IF whose body it lies in at the same nesting depth.
  void AddMarker(size_t pos) { m_markersByDepth[m_depth].push_back(pos); }

  // The closing string that matches an opening whose tag ends at `from`, lying completely
  // before `end`; npos when there is none.
  size_t FindClosing(size_t from, size_t end, size_t closingLength) const {
    return FirstAtOrAfter(m_closingsByDepth, DepthBefore(from) - 1, from, end, closingLength);
  }
  // The first marker in [from, end) at the depth of `from`.
  size_t FindMarker(size_t from, size_t end, size_t markerLength) const {
    return FirstAtOrAfter(m_markersByDepth, DepthBefore(from), from, end, markerLength);
  }
  // The same without an end: what FindClosing / FindMarker return for any end that the
  // result (plus its length) does not pass, else they return npos.
  size_t FindClosing(size_t from) const {
    return FirstAtOrAfter(m_closingsByDepth, DepthBefore(from) - 1, from, kNoEnd, 0);
  }
  size_t FindMarker(size_t from) const {
    return FirstAtOrAfter(m_markersByDepth, DepthBefore(from), from, kNoEnd, 0);
  }
  static constexpr size_t kNoEnd = static_cast<size_t>(-1);

 private:
  using TPositions = std::unordered_map<int, std::vector<size_t>>;

  void AddEvent(size_t pos, int step) {
    m_depth += step;
    m_eventPositions.push_back(pos);
    m_depthAfter.push_back(m_depth);
  }

  // Openings minus closings that start before pos.
  int DepthBefore(size_t pos) const {
    const auto it = std::lower_bound(m_eventPositions.begin(), m_eventPositions.end(), pos);
    if (it == m_eventPositions.begin()) return 0;
    return m_depthAfter[static_cast<size_t>(it - m_eventPositions.begin()) - 1];
  }

  static size_t FirstAtOrAfter(const TPositions& table, int depth, size_t from, size_t end,
                               size_t length) {
    const auto list = table.find(depth);
    if (list == table.end()) return std::string::npos;
    const auto it = std::lower_bound(list->second.begin(), list->second.end(), from);
    if (it == list->second.end() || *it + length > end) return std::string::npos;
    return *it;
  }

  int m_depth = 0;
  std::vector<size_t> m_eventPositions;
  std::vector<int> m_depthAfter;
  TPositions m_closingsByDepth;
  TPositions m_markersByDepth;
};

// The texts a loop body rendered for rows its source keeps (not the scratch row): such a row
// stays as it is through the render, so its text is written once and repeated - the NOC
// view's cells are a handful of rows met millions of times. A few short texts per loop.
class TKeptRowTexts {
 public:
  const std::string* Find(const TTemplateLoopRow* row) const {
    for (const auto& [kept, text] : m_texts) {
      if (kept == row) return &text;
    }
    return nullptr;
  }
  void Add(const TTemplateLoopRow* row, std::string text) {
    if (m_texts.size() < kMaxTexts && text.size() <= kMaxText) {
      m_texts.emplace_back(row, std::move(text));
    }
  }

 private:
  static constexpr size_t kMaxTexts = 16;
  static constexpr size_t kMaxText = 4096;
  std::vector<std::pair<const TTemplateLoopRow*, std::string>> m_texts;
};

enum class TTagKind { kVar, kLoop, kIf, kInclude, kOther };

// A loop body made once per render into a list of steps that write a row: its texts, its
// values and its IF blocks as jumps. A long table's rows then skip the scan of the body's
// tags, the checks of where each block ends and a call per block, which were most of the
// engine's time per row. Made by retracing what Render does with the body; a body whose
// rendering is more than that (a loop, an include, a tag the body's end cuts) keeps Render.
struct TBodyStep {
  enum Kind : uint8_t { kText, kVar, kIf, kJump };
  Kind kind = kText;
  size_t a = 0;  // kText: offset; kVar, kIf: the tag's index; kJump: the step to go on at
  size_t b = 0;  // kText: length; kIf: the step to go on at when the condition is false
};

struct TBodyProgram {
  // The body it was made for, as Render would be called for it.
  size_t pos = 0;
  size_t end = 0;
  size_t next = 0;
  int depth = 0;
  bool usable = false;
  std::vector<TBodyStep> steps;
};

// A tag as parsed against the whole text, with its blocks' closing and ELSE found, once per
// processor: a loop body's tags are met again for every row, and parsing them again was most
// of a long table's time.
struct TParsedTag {
  size_t pos = 0;
  TTag tag;
  TTagKind kind = TTagKind::kOther;
  size_t closing = std::string::npos;  // loops and IFs, without an end (see TBlockIndex)
  size_t marker = std::string::npos;   // the ELSE of an IF, likewise
  std::string_view nameValue;          // tag.NameValue(), into this tag's own copy
  uint32_t nameHash = 0;               // TTemplateLoopRow::NameHash(nameValue)
  size_t markerTag = 0;                // the index of the cached tag at `marker`
  size_t afterTag = 0;                 // the index of the first cached tag after `closing`
  // The last look-up of nameValue: in a row of this layout stamp and count, the variable at
  // `foundIndex` (-1: none). A loop's rows mostly share one layout, so each tag is looked up
  // once per loop instead of once per row.
  mutable uint64_t foundLayout = 0;
  mutable size_t foundCount = static_cast<size_t>(-1);
  mutable int foundIndex = -1;
  // A loop's body as steps, made at its first loop of more than one row (see TBodyProgram).
  mutable std::unique_ptr<TBodyProgram> body;

  TParsedTag() = default;
  TParsedTag(const TParsedTag&) = delete;
  TParsedTag& operator=(const TParsedTag&) = delete;
  TParsedTag(TParsedTag&&) = delete;
};

TTagKind KindOf(std::string_view name) {
  if (name == "TMPL_VAR") return TTagKind::kVar;
  if (name == "TMPL_LOOP") return TTagKind::kLoop;
  if (name == "TMPL_IF") return TTagKind::kIf;
  if (name == "TMPL_INCLUDE") return TTagKind::kInclude;
  return TTagKind::kOther;
}

// What all processors of one render share: the page list, the store and the include budget.
struct TRenderContext {
  const TTemplateParams* page = nullptr;
  TTemplateSource* store = nullptr;
  std::string_view language;
  int includes = 0;
  size_t includedBytes = 0;
};

// Renders one template text (the page's own or an included one) on its own copy.
class TProcessor {
 public:
  TProcessor(std::string_view text, TRenderContext& context, int includeDepth)
      : m_text(text), m_context(context), m_includeDepth(includeDepth) {
    UpperCaseLowerTags(m_text);
    IndexBlocks();
  }

  void Run(TTemplateOutput& out, int depth) {
    Render(0, m_text.size(), *m_context.page, out, depth, 0);
  }

 private:
  void IndexBlocks() {
    const std::string_view text(m_text);
    std::vector<size_t> positions;
    for (size_t pos = text.find('<'); pos != std::string_view::npos;
         pos = text.find('<', pos + 1)) {
      const std::string_view rest = text.substr(pos);
      if (rest.starts_with(kTagStart)) {
        positions.push_back(pos);
        if (rest.starts_with(kLoopOpen)) {
          m_loops.AddOpening(pos);
        } else if (rest.starts_with(kIfOpen)) {
          m_ifs.AddOpening(pos);
        } else if (rest.starts_with(kElse)) {
          m_ifs.AddMarker(pos);
        }
      } else if (rest.starts_with(kLoopClose)) {
        m_loops.AddClosing(pos);
      } else if (rest.starts_with(kIfClose)) {
        m_ifs.AddClosing(pos);
      }
    }
    // Made at their final size, never moved: the tags hold views into themselves.
    m_tags = std::vector<TParsedTag>(positions.size());
    m_tagCount = m_tags.size();
    for (size_t i = 0; i < positions.size(); ++i) {
      m_tags[i].pos = positions[i];
      Parse(text.substr(positions[i]), m_tags[i]);
      if (m_tags[i].marker != std::string::npos) {
        m_tags[i].markerTag = static_cast<size_t>(
            std::lower_bound(positions.begin(), positions.end(), m_tags[i].marker) -
            positions.begin());
      }
      if (m_tags[i].closing != std::string::npos) {
        m_tags[i].afterTag = static_cast<size_t>(
            std::lower_bound(positions.begin(), positions.end(), m_tags[i].closing) -
            positions.begin());
      }
    }
    m_tagPositions = std::move(positions);
  }

  // REQUIRES: parsed.pos is set and text begins there.
  void Parse(std::string_view text, TParsedTag& parsed) const {
    parsed.tag = ParseTag(text);
    parsed.kind = KindOf(parsed.tag.Name());
    parsed.nameValue = parsed.tag.NameValue();
    parsed.nameHash = TTemplateLoopRow::NameHash(parsed.nameValue);
    const size_t after = parsed.pos + parsed.tag.consumed;
    if (parsed.kind == TTagKind::kLoop) {
      parsed.closing = m_loops.FindClosing(after);
    } else if (parsed.kind == TTagKind::kIf) {
      parsed.closing = m_ifs.FindClosing(after);
      parsed.marker = m_ifs.FindMarker(after);
    }
  }

  // The tag at tagPos as a scan of [tagPos, end) parses it: the cached one unless the end
  // cuts it, which a text cut by its block's end can do.
  const TParsedTag& TagAt(size_t index, size_t end, TParsedTag& scratch) const {
    const TParsedTag& cached = m_tags[index];
    if (cached.pos + cached.tag.consumed <= end) return cached;
    scratch.pos = cached.pos;
    scratch.closing = std::string::npos;
    scratch.marker = std::string::npos;
    Parse(std::string_view(m_text).substr(cached.pos, end - cached.pos), scratch);
    return scratch;
  }

  // scope.Find(tag's name) through the tag's last answer when the scope's names are those it
  // was given for (see TTemplateLoopRow::GetLayout).
  static const TTemplateVariable* Lookup(const TParsedTag& tag, const TTemplateLoopRow& scope) {
    const size_t count = static_cast<size_t>(scope.GetCount());
    if (tag.foundLayout != scope.GetLayout() || tag.foundCount != count) {
      tag.foundIndex = scope.FindIndex(tag.nameValue, tag.nameHash);
      tag.foundLayout = scope.GetLayout();
      tag.foundCount = count;
    }
    return tag.foundIndex < 0 ? nullptr : &scope.GetAt(tag.foundIndex);
  }

  // A block's position found without an end, held against this end as the search with the
  // end would have: npos when it (with its length) does not lie before the end.
  static size_t Within(size_t found, size_t length, size_t end) {
    return found != std::string::npos && found + length <= end ? found : std::string::npos;
  }

  // Processes the text in [pos, end) with `scope` as the variables TMPL_VAR, TMPL_LOOP and
  // TMPL_IF see. `depth` counts the blocks and includes around this text. `next` is the index
  // of a cached tag at or before the first one in the text: the scan walks on from there
  // (a loop body's rows start from its first tag instead of searching for it every row).
  void Render(size_t pos, size_t end, const TTemplateLoopRow& scope, TTemplateOutput& out,
              int depth, size_t next) {
    const std::string_view text(m_text);
    // The tags come from the cache in text order; a tag that the scan has passed (inside an
    // overlong tag's leftover, say) is skipped as the scan skips it.
    TParsedTag scratch;
    while (pos < end) {
      while (next < m_tagCount && m_tagPositions[next] < pos) ++next;
      if (next == m_tagCount || m_tagPositions[next] + kTagStart.size() > end) {
        out.Append(text.substr(pos, end - pos));
        return;
      }
      const size_t tagPos = m_tagPositions[next];
      out.Append(text.substr(pos, tagPos - pos));
      const size_t tagIndex = next;
      const TParsedTag& parsed = TagAt(next, end, scratch);
      ++next;
      pos = tagPos + parsed.tag.consumed;

      switch (parsed.kind) {
        case TTagKind::kVar:
          if (const TTemplateVariable* variable = Lookup(parsed, scope)) {
            out.Append(variable->GetValue().View());
          }
          break;
        case TTagKind::kLoop: {
          const size_t closing = Within(parsed.closing, kLoopClose.size(), end);
          // An unclosed block ends this text; what came before it stays.
          if (closing == std::string::npos) return;
          const TTemplateVariable* variable = Lookup(parsed, scope);
          if (variable != nullptr && depth < TTemplateParams::kMaxBlockDepth) {
            TBodyProgram* body =
                variable->GetRowCount() > 1 && &parsed == &m_tags[tagIndex]
                    ? BodyOf(parsed, pos, closing, depth + 1, next)
                    : nullptr;
            const auto renderRow = [&](const TTemplateLoopRow& row, TTemplateOutput& to) {
              if (body != nullptr) {
                RunBody(*body, row, to);
              } else {
                Render(pos, closing, row, to, depth + 1, next);
              }
            };
            if (variable->HasRowSource()) {
              // Rows made as they are written: one row's variables live at a time.
              TTemplateLoopRow scratch;
              TKeptRowTexts kept;
              for (int index = 0; index < variable->GetRowCount() && !out.IsStopped(); ++index) {
                scratch.Clear();
                const TTemplateLoopRow& row = variable->MakeRow(index, scratch);
                if (&row == &scratch) {
                  renderRow(row, out);
                } else if (const std::string* repeated = kept.Find(&row)) {
                  out.Append(*repeated);
                } else {
                  std::string text;
                  TTemplateOutput capture(text);
                  renderRow(row, capture);
                  out.Append(text);
                  kept.Add(&row, std::move(text));
                }
              }
            } else {
              ReserveForRows(out, closing - pos, variable->GetRowCount());
              for (int row = 0; row < variable->GetRowCount() && !out.IsStopped(); ++row) {
                renderRow(variable->GetRow(row), out);
              }
            }
          }
          pos = std::min(closing + kLoopCloseTagLength, end);
          // The body's tags are behind: the scan goes on from the first one after it.
          next = std::max(next, parsed.afterTag);
          break;
        }
        case TTagKind::kIf: {
          const size_t closing = Within(parsed.closing, kIfClose.size(), end);
          if (closing == std::string::npos) return;
          const TTemplateVariable* variable = Lookup(parsed, scope);
          const bool condition = variable != nullptr && IsTrueValue(variable->GetValue().View());
          const size_t elsePos = Within(parsed.marker, kElse.size(), closing);
          if (depth < TTemplateParams::kMaxBlockDepth) {
            if (condition) {
              Render(pos, elsePos != std::string::npos ? elsePos : closing, scope, out, depth + 1,
                     next);
            } else if (elsePos != std::string::npos) {
              // "<TMPL_ELSE" directly followed by the closing string leaves an empty part.
              Render(std::min(elsePos + kElseTagLength, closing), closing, scope, out, depth + 1,
                     std::max(next, parsed.markerTag));
            }
          }
          pos = std::min(closing + kIfCloseTagLength, end);
          next = std::max(next, parsed.afterTag);
          break;
        }
        case TTagKind::kInclude:
          Include(parsed.nameValue, out, depth);
          break;
        case TTagKind::kOther:
          // Any other name (a stray TMPL_ELSE, a misspelt tag) is dropped.
          break;
      }
    }
  }

  // The steps of the loop body that Render(pos, end, row, out, depth, next) writes for a
  // row, kept with the loop's tag; null when the body needs Render itself.
  TBodyProgram* BodyOf(const TParsedTag& loop, size_t pos, size_t end, int depth, size_t next) {
    if (!loop.body) {
      auto body = std::make_unique<TBodyProgram>();
      body->pos = pos;
      body->end = end;
      body->next = next;
      body->depth = depth;
      body->usable = Compile(pos, end, depth, next, body->steps);
      loop.body = std::move(body);
    }
    TBodyProgram& body = *loop.body;
    const bool same =
        body.pos == pos && body.end == end && body.next == next && body.depth == depth;
    return body.usable && same ? &body : nullptr;
  }

  // Retraces Render over [pos, end) and appends the steps that write what it writes: the
  // same scan, the same block ends and the same depth limit. False where Render would do
  // more than write texts and values and choose between IF parts.
  bool Compile(size_t pos, size_t end, int depth, size_t next, std::vector<TBodyStep>& steps) {
    const auto text = [&steps](size_t from, size_t length) {
      if (length > 0) steps.push_back({TBodyStep::kText, from, length});
    };
    while (pos < end) {
      while (next < m_tagCount && m_tagPositions[next] < pos) ++next;
      if (next == m_tagCount || m_tagPositions[next] + kTagStart.size() > end) {
        text(pos, end - pos);
        return true;
      }
      const size_t tagPos = m_tagPositions[next];
      text(pos, tagPos - pos);
      const TParsedTag& parsed = m_tags[next];
      // A tag the end cuts is parsed again by Render for each row.
      if (parsed.pos + parsed.tag.consumed > end) return false;
      const size_t tagIndex = next;
      ++next;
      pos = tagPos + parsed.tag.consumed;
      switch (parsed.kind) {
        case TTagKind::kVar:
          steps.push_back({TBodyStep::kVar, tagIndex, 0});
          break;
        case TTagKind::kIf: {
          const size_t closing = Within(parsed.closing, kIfClose.size(), end);
          if (closing == std::string::npos) return true;  // Render ends the text here
          const size_t elsePos = Within(parsed.marker, kElse.size(), closing);
          if (depth < TTemplateParams::kMaxBlockDepth) {
            const size_t test = steps.size();
            steps.push_back({TBodyStep::kIf, tagIndex, 0});
            if (!Compile(pos, elsePos != std::string::npos ? elsePos : closing, depth + 1, next,
                         steps)) {
              return false;
            }
            const size_t jump = steps.size();
            steps.push_back({TBodyStep::kJump, 0, 0});
            steps[test].b = steps.size();
            if (elsePos != std::string::npos &&
                !Compile(std::min(elsePos + kElseTagLength, closing), closing, depth + 1,
                         std::max(next, parsed.markerTag), steps)) {
              return false;
            }
            steps[jump].a = steps.size();
          }
          pos = std::min(closing + kIfCloseTagLength, end);
          next = std::max(next, parsed.afterTag);
          break;
        }
        case TTagKind::kOther:
          break;
        case TTagKind::kLoop:
        case TTagKind::kInclude:
          return false;
      }
    }
    return true;
  }

  // Writes one row of a loop body made into steps (see Compile).
  void RunBody(const TBodyProgram& body, const TTemplateLoopRow& scope, TTemplateOutput& out) {
    const size_t count = body.steps.size();
    const char* const base = m_text.data();
    const TBodyStep* const steps = body.steps.data();
    for (size_t i = 0; i < count;) {
      const TBodyStep& step = steps[i];
      switch (step.kind) {
        case TBodyStep::kText:
          out.Append(std::string_view(base + step.a, step.b));
          ++i;
          break;
        case TBodyStep::kVar:
          if (const TTemplateVariable* variable = Lookup(m_tags[step.a], scope)) {
            out.Append(variable->GetValue().View());
          }
          ++i;
          break;
        case TBodyStep::kIf: {
          const TTemplateVariable* variable = Lookup(m_tags[step.a], scope);
          i = variable != nullptr && IsTrueValue(variable->GetValue().View()) ? i + 1 : step.b;
          break;
        }
        case TBodyStep::kJump:
          i = step.a;
          break;
      }
    }
  }

  // Room for all rows of a loop at once (body length + 100 each), so that a long table is
  // built without repeated reallocation; capped, since rows and bodies are not bounded.
  static void ReserveForRows(TTemplateOutput& out, size_t bodyLength, int rows) {
    constexpr size_t kMaxReserve = 16u << 20;
    const size_t perRow = bodyLength + 100;
    const size_t wanted = perRow > kMaxReserve / static_cast<size_t>(std::max(rows, 1))
                              ? kMaxReserve
                              : perRow * static_cast<size_t>(rows);
    out.Reserve(wanted);
  }

  // An included template always sees the page list, also inside a loop body.
  void Include(std::string_view path, TTemplateOutput& out, int depth) {
    TRenderContext& context = m_context;
    if (path.empty() || context.store == nullptr) return;
    if (m_includeDepth >= TTemplateParams::kMaxIncludeDepth ||
        depth >= TTemplateParams::kMaxBlockDepth ||
        context.includes >= TTemplateParams::kMaxIncludes) {
      return;
    }
    ++context.includes;
    TString data;
    if (!context.store->LoadTemplate(path, context.language, data)) return;
    std::string_view text = data.View();
    text = text.substr(0, text.find('\0'));
    if (text.empty() || text.size() > TTemplateParams::kMaxIncludedBytes - context.includedBytes) {
      return;
    }
    context.includedBytes += text.size();
    TProcessor(text, context, m_includeDepth + 1).Run(out, depth + 1);
  }

  std::string m_text;
  TRenderContext& m_context;
  int m_includeDepth;
  TBlockIndex m_loops;
  TBlockIndex m_ifs;
  // Never resized once made: the tags hold views into themselves.
  std::vector<TParsedTag> m_tags;
  // m_tags.size(), which the scan reads at every tag (a division by the tag's size).
  size_t m_tagCount = 0;
  // The tags' positions in one block, for the scan that walks them.
  std::vector<size_t> m_tagPositions;
};

}  // namespace

bool TTemplateParams::Process(std::string_view text, TTemplateSource* store,
                              std::string_view language, std::string& output) const {
  TTemplateOutput out(output);
  return Process(text, store, language, out);
}

bool TTemplateParams::Process(std::string_view text, TTemplateSource* store,
                              std::string_view language, TTemplateOutput& output) const {
  text = text.substr(0, text.find('\0'));
  TRenderContext context;
  context.page = this;
  context.store = store;
  context.language = language;
  TProcessor(text, context, 0).Run(output, 0);
  return true;
}

bool TTemplateParams::Process(std::string_view text, TTemplateSource* store,
                              std::string_view language, TString& output) const {
  std::string result;
  Process(text, store, language, result);
  output += TString(std::move(result));
  return true;
}

}  // namespace ov
