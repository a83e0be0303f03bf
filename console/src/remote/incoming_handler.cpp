// The connection thread's incoming handler: one decode context for the whole
// session, with the thread's own imaging factory.
#include "remote/incoming_handler.h"

#include <objbase.h>

namespace vv::remote {
namespace {

class DecodingHandler final : public IncomingHandler {
 public:
  explicit DecodingHandler(DecodeContext context) : c_(std::move(context)) {}
  std::optional<std::string> handle(std::string_view message) override { return handle_session_message(c_, message); }
  // The next connection starts with a fresh decoder. tiles_fallback is left alone, so a fallback
  // to tiles survives a reconnect.
  void disconnected() override {
    c_.decoder.reset();
    c_.first_undecoded.reset();
  }
  bool fell_back_to_tiles() const override { return c_.tiles_fallback; }

 private:
  DecodeContext c_;
};

}  // namespace

Result<std::unique_ptr<IncomingHandler>> make_incoming_handler(const Session& session, const p2p::PeerHandle& peer) {
  Microsoft::WRL::ComPtr<IWICImagingFactory> imaging;
  const HRESULT hr =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&imaging));
  // Success with a null pointer is refused too, so a handler is not built without its image
  // factory.
  if (FAILED(hr) || !imaging)
    return make_sys_error(static_cast<std::uint32_t>(hr), "Dekodirnika slik (WIC) ni mogoče ustvariti.");
  // The context keeps its own counted reference to the factory, so the local one may go when this
  // function returns.
  std::unique_ptr<IncomingHandler> handler =
      std::make_unique<DecodingHandler>(make_decode_context(session, imaging.Get()));
  return handler;
}

}  // namespace vv::remote
