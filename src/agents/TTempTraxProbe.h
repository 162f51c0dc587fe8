// TTempTraxProbe: one probe of a temperature device as the agent configures it: its place,
// its limits (whole degrees Celsius) and whether it is read. The limits are typed and shown
// in the agent's display scale; the conversions truncate toward zero. A plain value.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TTempTraxProbe {
 public:
  // The display scales.
  static constexpr uint32_t kCelsius = 1;
  static constexpr uint32_t kFahrenheit = 2;
  static constexpr uint32_t kKelvin = 3;

  // From the scale to whole degrees Celsius.
  static int32_t ToCelsius(float value, uint32_t scale) {
    switch (scale) {
      case kFahrenheit: return static_cast<int32_t>((value - 32.0f) * 0.5555556f);
      case kKelvin: return static_cast<int32_t>(value - 273.16f);
      default: return static_cast<int32_t>(value);
    }
  }
  // From degrees Celsius to the scale, not truncated.
  static float FromCelsius(float celsius, uint32_t scale) {
    switch (scale) {
      case kFahrenheit: return celsius * 1.8f + 32.0f;
      case kKelvin: return celsius + 273.16f;
      default: return celsius;
    }
  }

  void SetMaximum(float value, uint32_t scale) { maximum = ToCelsius(value, scale); }
  void SetMinimum(float value, uint32_t scale) { minimum = ToCelsius(value, scale); }
  int32_t GetMaximum(uint32_t scale) const {
    return static_cast<int32_t>(FromCelsius(static_cast<float>(maximum), scale));
  }
  int32_t GetMinimum(uint32_t scale) const {
    return static_cast<int32_t>(FromCelsius(static_cast<float>(minimum), scale));
  }

  TString location;
  int32_t maximum = 40;
  int32_t minimum = 5;
  bool enabled = false;
};

}  // namespace ov
