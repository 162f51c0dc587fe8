// TException: the error the foundation's file classes and several system classes throw. It
// carries a message text and the source unit and line that raised it; what() is the text.
// Thrown and caught by value; a copy carries everything.
#pragma once

#include <cstdint>
#include <exception>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TException : public std::exception {
 public:
  // Text and file are each cut to their first 256 characters; a null file stays empty.
  static constexpr int kMaxText = 256;

  TException(const char* text, const char* file, uint32_t line);
  TException(const TString& text, const char* file, uint32_t line);
  TException(const TException&) = default;
  TException& operator=(const TException&) = default;
  ~TException() override = default;

  const char* what() const noexcept override { return m_text.CStr(); }
  TString GetText() const { return m_text; }
  const TString& GetFile() const { return m_file; }
  uint32_t GetLine() const { return m_line; }
  int32_t GetCode() const { return m_code; }
  TPtrArray<TString>& GetDetails() { return m_details; }
  const TPtrArray<TString>& GetDetails() const { return m_details; }

 private:
  TPtrArray<TString> m_details;
  int32_t m_code = -1;
  TString m_text;
  TString m_file;
  uint32_t m_line = 0;
};

}  // namespace ov
