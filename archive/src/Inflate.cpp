#include "archive/Inflate.h"

#include "ZlibRun.h"

namespace SimExe {
namespace detail {

// One byte more than needed is offered, so that the stream's end is read
// with room to spare.
std::string InflateToKnownSize(std::string_view data, std::size_t total) {
  std::string output;
  output.resize(total + 1);
  std::size_t produced = 0;
  if (!ZlibRun(data).Fill(output.data(), output.size(), produced) || produced != total) RaiseZlib(Z_DATA_ERROR);
  output.resize(total);
  return output;
}

}  // namespace detail

using detail::InflateToKnownSize;
using detail::kGrowingLimit;
using detail::ZlibRun;

std::string ZlibInflate(std::string_view data) {
  // Each step is at least the input's length, and the output grows by at
  // least that step and at least doubles, so that highly compressed entries
  // are not copied over and over while small ones take one allocation.
  const std::size_t step = std::max<std::size_t>(256, (data.size() + 255) / 256 * 256);
  ZlibRun run(data);
  std::string output;
  output.resize(std::min(step, kGrowingLimit));
  std::size_t produced = 0;
  for (;;) {
    if (run.Fill(output.data() + produced, output.size() - produced, produced)) {
      output.resize(produced);
      return output;
    }
    if (output.size() >= kGrowingLimit) break;
    output.resize(std::min(kGrowingLimit, output.size() + std::max(step, output.size())));
  }
  // Growing further would copy the output with its old copy still held:
  // the rest is only counted, and the stream is inflated once more into a
  // buffer of its final size.
  const std::size_t total = run.CountRest(produced);
  std::string().swap(output);  // a move from an empty string would keep the buffer
  return InflateToKnownSize(data, total);
}

}  // namespace SimExe
