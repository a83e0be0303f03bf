// DTLS on Mbed TLS: the identity (key, certificate, fingerprint), the
// endpoint's set-up, its I/O and timer callbacks, the handshake and record
// steps.
#include "rtc/dtls.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_cookie.h>
#include <mbedtls/x509_crt.h>
#include <mbedtls/x509_csr.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "rtc/crypto.h"
#include "rtc/dtls_hello.h"

namespace vv::rtc {
namespace {

// Bounds each of the three queues of an endpoint: datagrams in, datagrams out and decrypted data.
constexpr std::size_t max_queued = 256;
// Room for an SCTP packet of 1,200 bytes and the record's own overhead.
constexpr int mtu = 1400;

// A random generator per owner, seeded from the platform's entropy.
struct Drbg {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  bool ok = false;
  // A failed seeding doesn't throw but leaves ok false; make_identity and Impl::setup test it
  // before they draw from the generator.
  Drbg() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    static const char pers[] = "vv-dtls";
    ok = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, reinterpret_cast<const unsigned char*>(pers),
                               sizeof pers - 1) == 0;
  }
  ~Drbg() {
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
  // The seeded generator keeps a pointer to the entropy member beside it, so a copy would draw
  // from the other object's entropy.
  Drbg(const Drbg&) = delete;
  Drbg& operator=(const Drbg&) = delete;
};

// Every suite signs with ECDSA because the identity's key is an elliptic-curve key. The 0 ends the
// list for Mbed TLS, which keeps the pointer, so the array must be static.
const int cipher_suites[] = {
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA,
    0};

}  // namespace

struct DtlsIdentity {
  Drbg rng;
  mbedtls_pk_context key;
  mbedtls_x509_crt cert;
  Fingerprint fingerprint{};
  // Key and certificate are initialised at once, so the destructor can free them wherever
  // make_identity gives up.
  DtlsIdentity() {
    mbedtls_pk_init(&key);
    mbedtls_x509_crt_init(&cert);
  }
  ~DtlsIdentity() {
    mbedtls_x509_crt_free(&cert);
    mbedtls_pk_free(&key);
  }
  DtlsIdentity(const DtlsIdentity&) = delete;
  DtlsIdentity& operator=(const DtlsIdentity&) = delete;
};

// Makes a P-256 key, signs a certificate with that same key, parses it back for use in the
// handshake and hashes it. Any failing step returns null, which Impl::setup turns into a failed
// set-up.
std::shared_ptr<DtlsIdentity> make_identity() {
  auto id = std::make_shared<DtlsIdentity>();
  if (!id->rng.ok) return nullptr;
  // The context must be set up as an EC key first; mbedtls_pk_ec below has no key pair to hand out
  // before that.
  if (mbedtls_pk_setup(&id->key, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)) != 0) return nullptr;
  if (mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(id->key), mbedtls_ctr_drbg_random, &id->rng.drbg) != 0)
    return nullptr;
  mbedtls_x509write_cert w;
  mbedtls_x509write_crt_init(&w);
  mbedtls_mpi serial;
  mbedtls_mpi_init(&serial);
  std::array<unsigned char, 4096> der{};
  // Stays -1 unless every step below works, so success and failure share one clean-up and one
  // test.
  int len = -1;
  std::array<std::uint8_t, 8> sn{};
  random_bytes(sn.data(), sn.size());
  // Clearing the top bit keeps the serial's DER integer positive without an extra leading zero
  // byte.
  sn[0] &= 0x7F;
  if (mbedtls_mpi_read_binary(&serial, sn.data(), sn.size()) == 0) {
    mbedtls_x509write_crt_set_version(&w, MBEDTLS_X509_CRT_VERSION_3);
    mbedtls_x509write_crt_set_md_alg(&w, MBEDTLS_MD_SHA256);
    // Subject and issuer get the same key and, below, the same name, which makes the certificate
    // self-signed.
    mbedtls_x509write_crt_set_subject_key(&w, &id->key);
    mbedtls_x509write_crt_set_issuer_key(&w, &id->key);
    if (mbedtls_x509write_crt_set_serial(&w, &serial) == 0 &&
        mbedtls_x509write_crt_set_subject_name(&w, "CN=reriziv") == 0 &&
        mbedtls_x509write_crt_set_issuer_name(&w, "CN=reriziv") == 0 &&
        mbedtls_x509write_crt_set_validity(&w, "20240101000000", "20491231235959") == 0)
      len = mbedtls_x509write_crt_der(&w, der.data(), der.size(), mbedtls_ctr_drbg_random, &id->rng.drbg);
  }
  mbedtls_mpi_free(&serial);
  mbedtls_x509write_crt_free(&w);
  if (len <= 0) return nullptr;
  // The DER is written at the end of the buffer.
  const unsigned char* start = der.data() + der.size() - static_cast<std::size_t>(len);
  // The parser makes its own copy of the DER, so the local buffer may go when this function
  // returns.
  if (mbedtls_x509_crt_parse_der(&id->cert, start, static_cast<std::size_t>(len)) != 0) return nullptr;
  // The hash covers the whole DER certificate, the same bytes that verify hashes on the
  // certificate it receives.
  id->fingerprint = sha256(std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(len)));
  return id;
}

Fingerprint identity_fingerprint(const DtlsIdentity& id) { return id.fingerprint; }

// The endpoint does no I/O of its own: datagrams go in through one queue and come out of another,
// and step runs Mbed TLS between them until it wants more. Mbed TLS keeps pointers to this object
// and its members, so it must not move; Dtls holds it on the heap for that.
struct Dtls::Impl {
  std::shared_ptr<DtlsIdentity> identity;
  bool server = false;
  Fingerprint peer{};
  std::string client_id;
  Drbg rng;
  mbedtls_ssl_config conf;
  mbedtls_ssl_context ssl;
  mbedtls_ssl_cookie_ctx cookies;
  // The timer callbacks get no time from Mbed TLS, so the entry points store it here before they
  // call into the library.
  Instant now{};
  // Both are set or both empty; get_timer relies on this when it reads timer_int after testing
  // only timer_fin.
  std::optional<Instant> timer_int, timer_fin;
  std::deque<std::string> in, out, data;
  DtlsState state = DtlsState::Handshaking;
  bool started = false;
  bool setup_ok = false;
  int error = 0;
  HelloAssembly hello;

  Impl() {
    mbedtls_ssl_config_init(&conf);
    mbedtls_ssl_init(&ssl);
    mbedtls_ssl_cookie_init(&cookies);
  }
  ~Impl() {
    // The context refers to the configuration, and the configuration to the cookies, so they are
    // freed in that order.
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&conf);
    mbedtls_ssl_cookie_free(&cookies);
  }

  static int send_cb(void* ctx, const unsigned char* buf, std::size_t len) {
    auto* self = static_cast<Impl*>(ctx);
    // A full queue is reported as not ready, not as an error, so step returns and the handshake
    // can go on later.
    if (self->out.size() >= max_queued) return MBEDTLS_ERR_SSL_WANT_WRITE;
    self->out.emplace_back(reinterpret_cast<const char*>(buf), len);
    return static_cast<int>(len);
  }
  static int recv_cb(void* ctx, unsigned char* buf, std::size_t len) {
    auto* self = static_cast<Impl*>(ctx);
    // WANT_READ makes Mbed TLS return at once in place of blocking; the next datagram or timeout
    // calls step again.
    if (self->in.empty()) return MBEDTLS_ERR_SSL_WANT_READ;
    std::string d = std::move(self->in.front());
    // One datagram per call, as from a UDP socket: Mbed TLS relies on these boundaries to find its
    // records.
    self->in.pop_front();
    // A datagram larger than the buffer is cut, which fails its record: it was never valid.
    const std::size_t n = std::min(len, d.size());
    std::memcpy(buf, d.data(), n);
    return static_cast<int>(n);
  }
  static void set_timer(void* ctx, std::uint32_t int_ms, std::uint32_t fin_ms) {
    auto* self = static_cast<Impl*>(ctx);
    // Mbed TLS cancels the timer with a final delay of 0.
    if (fin_ms == 0) {
      self->timer_int.reset();
      self->timer_fin.reset();
      return;
    }
    self->timer_int = self->now + std::chrono::milliseconds(int_ms);
    self->timer_fin = self->now + std::chrono::milliseconds(fin_ms);
  }
  static int get_timer(void* ctx) {
    auto* self = static_cast<Impl*>(ctx);
    if (!self->timer_fin) return -1;
    // The final delay is tested first because the intermediate one has passed by then too. Mbed
    // TLS expects -1 for cancelled, 0 for none passed, 1 for intermediate and 2 for final.
    if (self->now >= *self->timer_fin) return 2;
    if (self->now >= *self->timer_int) return 1;
    return 0;
  }
  static int verify(void* ctx, mbedtls_x509_crt* crt, int depth, std::uint32_t* flags) {
    auto* self = static_cast<Impl*>(ctx);
    // Depth 0 is the peer's own certificate, the one the fingerprint speaks for; the flags of
    // others stay as they are.
    if (depth != 0) return 0;
    const auto got = sha256(std::string_view(reinterpret_cast<const char*>(crt->raw.p), crt->raw.len));
    // Only the fingerprint from the description vouches for the peer.
    if (got == self->peer) *flags = 0;
    else *flags |= MBEDTLS_X509_BADCERT_NOT_TRUSTED;
    // 0 only says that the callback ran. The flags carry the refusal, and the handshake then ends
    // with the verify error that failure names.
    return 0;
  }

  bool setup() {
    if (!rng.ok || !identity) return false;
    // The defaults come first because they overwrite settings; what follows adjusts them.
    if (mbedtls_ssl_config_defaults(&conf, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                    MBEDTLS_SSL_TRANSPORT_DATAGRAM, MBEDTLS_SSL_PRESET_DEFAULT) != 0)
      return false;
    mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &rng.drbg);
    // Major 3, minor 3 is TLS 1.2, which for datagrams means DTLS 1.2 at least.
    mbedtls_ssl_conf_min_version(&conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_ciphersuites(&conf, cipher_suites);
    if (mbedtls_ssl_conf_own_cert(&conf, &identity->cert, &identity->key) != 0) return false;
    // A trust anchor must be present for the required check; the verify
    // callback decides by the fingerprint alone.
    mbedtls_ssl_conf_ca_chain(&conf, &identity->cert, nullptr);
    // By default a server doesn't ask the client for a certificate; with this, both roles demand
    // one and verify runs on either side.
    mbedtls_ssl_conf_authmode(&conf, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_verify(&conf, &Impl::verify, this);
    // The wait before a resend doubles from 500 ms up to 16000 ms: 0.5 + 1 + 2 + 4 + 8 + 16 = 31.5
    // s without an answer before the handshake times out.
    mbedtls_ssl_conf_handshake_timeout(&conf, 500, 16000);
    if (server) {
      // The secret behind the cookies is drawn per endpoint, so a cookie from one means nothing to
      // another.
      if (mbedtls_ssl_cookie_setup(&cookies, mbedtls_ctr_drbg_random, &rng.drbg) != 0) return false;
      mbedtls_ssl_conf_dtls_cookies(&conf, mbedtls_ssl_cookie_write, mbedtls_ssl_cookie_check, &cookies);
    }
    if (mbedtls_ssl_setup(&ssl, &conf) != 0) return false;
    // The null is the blocking read with a time limit; without it Mbed TLS uses recv_cb.
    mbedtls_ssl_set_bio(&ssl, this, &Impl::send_cb, &Impl::recv_cb, nullptr);
    mbedtls_ssl_set_timer_cb(&ssl, this, &Impl::set_timer, &Impl::get_timer);
    mbedtls_ssl_set_mtu(&ssl, mtu);
    // The cookie is bound to this id, so a server needs it before its first handshake step, and
    // only after the context is set up.
    if (server && !set_client_id()) return false;
    return true;
  }

  bool set_client_id() {
    return mbedtls_ssl_set_client_transport_id(&ssl, reinterpret_cast<const unsigned char*>(client_id.data()),
                                               client_id.size()) == 0;
  }

  void step() {
    if (state == DtlsState::Handshaking) {
      for (;;) {
        // The call resumes where it last stopped, so step can be repeated for each datagram or
        // expired timer.
        const int r = mbedtls_ssl_handshake(&ssl);
        if (r == 0) {
          // Goes on to the read loop below, as application records may already wait in the queue.
          state = DtlsState::Connected;
          break;
        }
        if (r == MBEDTLS_ERR_SSL_HELLO_VERIFY_REQUIRED) {
          // The client proves its address with the cookie first.
          if (mbedtls_ssl_session_reset(&ssl) != 0 || !set_client_id()) {
            state = DtlsState::Failed;
            return;
          }
          continue;
        }
        if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE) return;
        state = DtlsState::Failed;
        error = r;
        return;
      }
    }
    if (state != DtlsState::Connected) return;
    // Holds the largest plaintext of a TLS record, 16384 bytes, with room to spare, so one read
    // takes a record whole.
    std::array<unsigned char, 16384 + 512> buf;
    for (;;) {
      const int r = mbedtls_ssl_read(&ssl, buf.data(), buf.size());
      if (r > 0) {
        // Once 256 records wait unread, newer ones are dropped, but reading goes on so that the
        // input is still drained.
        if (data.size() < max_queued) data.emplace_back(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(r));
        continue;
      }
      if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE) return;
      // A close notice or a plain end counts as an orderly close, all else as a failure.
      state = r == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || r == 0 ? DtlsState::Closed : DtlsState::Failed;
      error = r;
      return;
    }
  }
};

Dtls::Dtls(std::shared_ptr<DtlsIdentity> identity, bool server, Fingerprint peer, std::string client_id)
    : impl_(std::make_unique<Impl>()) {
  impl_->identity = std::move(identity);
  impl_->server = server;
  impl_->peer = peer;
  impl_->client_id = std::move(client_id);
  // setup reads the role, identity and client id, so the fields are filled before it. Its failure
  // doesn't throw; it shows in state and failure.
  impl_->setup_ok = impl_->setup();
  if (!impl_->setup_ok) impl_->state = DtlsState::Failed;
}

Dtls::~Dtls() = default;

void Dtls::start(Instant now) {
  // A second call has no effect, nor has one after a datagram has already started the endpoint.
  if (impl_->started || !impl_->setup_ok) return;
  impl_->started = true;
  impl_->now = now;
  impl_->step();
}

void Dtls::handle_datagram(Instant now, std::string_view record) {
  if (!impl_->setup_ok) return;
  impl_->now = now;
  // Only a server still in its handshake can get a ClientHello in pieces; other datagrams go
  // straight to the queue.
  if (impl_->server && impl_->state == DtlsState::Handshaking) {
    auto joined = join_client_hello(impl_->hello, record);
    if (!joined) return;  // more of a fragmented ClientHello to come
    if (impl_->in.size() < max_queued) impl_->in.push_back(std::move(*joined));
  } else if (impl_->in.size() < max_queued) {
    impl_->in.emplace_back(record);
  }
  impl_->started = true;
  impl_->step();
}

void Dtls::handle_timeout(Instant now) {
  if (!impl_->started || !impl_->setup_ok) return;
  impl_->now = now;
  // Only the final delay needs a step: Mbed TLS then asks get_timer, gets 2 and resends its last
  // flight or gives up.
  if (impl_->state == DtlsState::Handshaking && impl_->timer_fin && now >= *impl_->timer_fin) impl_->step();
}

bool Dtls::send(Instant now, std::string_view d) {
  if (impl_->state != DtlsState::Connected) return false;
  impl_->now = now;
  const int r = mbedtls_ssl_write(&impl_->ssl, reinterpret_cast<const unsigned char*>(d.data()), d.size());
  // Errors are negative and a short write is smaller than the input, so both return false.
  return r == static_cast<int>(d.size());
}

std::optional<std::string> Dtls::poll_transmit() {
  if (impl_->out.empty()) return std::nullopt;
  std::string d = std::move(impl_->out.front());
  impl_->out.pop_front();
  return d;
}

std::optional<std::string> Dtls::poll_data() {
  if (impl_->data.empty()) return std::nullopt;
  std::string d = std::move(impl_->data.front());
  impl_->data.pop_front();
  return d;
}

std::optional<Instant> Dtls::next_timeout() const {
  // The timer serves resends within the handshake; once connected, the caller has nothing to wait
  // for here.
  if (impl_->state != DtlsState::Handshaking || !impl_->started) return std::nullopt;
  return impl_->timer_fin;
}

DtlsState Dtls::state() const { return impl_->state; }

std::string Dtls::failure() const {
  if (impl_->state != DtlsState::Failed) return {};
  // A failed set-up leaves no error code, so it gets a text without one.
  if (!impl_->setup_ok) return "dtls set-up";
  char hex[16];
  // Mbed TLS errors are negative; the sign is turned and printed by hand, so -9984 reads -0x2700.
  std::snprintf(hex, sizeof hex, "-0x%04X", static_cast<unsigned>(-impl_->error));
  // The certificate check has a name of its own: it is the one a technician may meet.
  if (impl_->error == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED) return std::string("dtls certificate does not match (") + hex + ")";
  return std::string("dtls ") + hex;
}

}  // namespace vv::rtc
