// What the web server itself needs of the web file store: loading it at start and the time
// of www.dat for Last-Modified. The store outlives the server's use of it; `GetWwwDatTime`
// is called from many connection threads at once.
#pragma once

#include <chrono>
#include <string>

namespace ov {

class THttpFileStore {
 public:
  virtual ~THttpFileStore() = default;
  // Loads the store below `webRoot`; throws a std::exception carrying the reason on failure.
  virtual void Load(const std::string& webRoot) = 0;
  // Modification time of www.dat.
  virtual std::chrono::system_clock::time_point GetWwwDatTime() const = 0;
};

}  // namespace ov
