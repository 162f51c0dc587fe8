// TMailPart: one MIME part of a mail (an inline chart image, an attachment), shared by reference
// between the text builder that makes it, the mail job and the SMTP client. Immutable once
// appended to a list, so any thread may read it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TMailPart : public TRefCounted {
 public:
  // Part kinds: an inline text file, an inline image referred to by its Content-ID, an
  // inline HTML file, a base64 attachment. Any other kind goes out without part headers.
  static constexpr uint32_t kInlineText = 1;
  static constexpr uint32_t kInlineImage = 2;
  static constexpr uint32_t kInlineHtml = 3;
  static constexpr uint32_t kAttachment = 4;

  TMailPart(const TString& name, const TString& fileName, uint32_t kind,
            std::vector<uint8_t> data)
      : m_name(name), m_fileName(fileName), m_kind(kind), m_data(std::move(data)) {}

  // The Content-ID of an inline part (for example image_0), else the part's name.
  const TString& GetName() const { return m_name; }
  const TString& GetFileName() const { return m_fileName; }
  uint32_t GetKind() const { return m_kind; }
  const std::vector<uint8_t>& GetData() const { return m_data; }

 private:
  const TString m_name;
  const TString m_fileName;
  const uint32_t m_kind;
  const std::vector<uint8_t> m_data;
};

// A mail's attachment list.
using TMailPartArray = TPtrArray<TRefPtr<TMailPart>>;

}  // namespace ov
