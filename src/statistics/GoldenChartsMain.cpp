// ov_golden_charts: draws the charts of the golden-image test into a folder.
// usage: ov_golden_charts <font.kfv> <folder>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>

#include "statistics/GoldenCharts.h"
#include "statistics/TBitmapFont.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ov_golden_charts <font.kfv> <folder>\n";
    return 2;
  }
  // The test compares in UTC.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  try {
    ov::TBitmapFont font;
    font.Load(argv[1]);
    for (const ov::TGoldenChart& chart : ov::DrawGoldenCharts(font)) {
      const std::string path = std::string(argv[2]) + "/" + chart.name;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(chart.png.data()),
                static_cast<std::streamsize>(chart.png.size()));
      if (!out.flush()) {
        std::cerr << "ov_golden_charts: cannot write " << path << "\n";
        return 1;
      }
      std::cout << path << "\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "ov_golden_charts: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
