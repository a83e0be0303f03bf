// Byte stream over TCP with optional TLS (Schannel).
//  - plain socket input/output with deadlines
//  - TLS handshake, certificate chain check
//  - record encryption and decryption
#include "net/conn.h"

#define SECURITY_WIN32
#include <windows.h>
#define SCHANNEL_USE_BLACKLISTS  // SCH_CREDENTIALS and TLS_PARAMETERS
#include <subauth.h>
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <cstring>

#include "base/try.h"
#include "base/utf.h"
#include "base/wipe.h"

namespace vv::net {

namespace {

// Gives the system's text followed by the status as eight hex digits, for example "... 0x80090318"
// for SEC_E_INCOMPLETE_MESSAGE.
std::string sec_message(SECURITY_STATUS st) {
  return wsa_message(static_cast<int>(st)) + " 0x" + [&] {
    char buf[16];
    snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(st));
    return std::string(buf);
  }();
}

Error tls_error(std::string_view what, SECURITY_STATUS st) {
  return make_sys_error(static_cast<std::uint32_t>(st), "TLS " + std::string(what) + ": " + sec_message(st));
}

// Frees the credentials only when valid is set, which acquire_credentials does after a successful
// call; an untouched handle is never passed to the system.
struct CredOwner {
  CredHandle h{};
  bool valid = false;
  ~CredOwner() {
    if (valid) FreeCredentialsHandle(&h);
  }
};

struct CtxOwner {
  CtxtHandle h{};
  bool valid = false;
  ~CtxOwner() {
    if (valid) DeleteSecurityContext(&h);
  }
};

// Limits how much input the handshake and read_some collect without completing a message. The test
// comes before the next receive, so a buffer can pass the limit by one chunk.
constexpr std::size_t kMaxCipherBuffer = 1 << 20;  // far above one TLS record

// Makes up to three attempts, from the newest structure to the oldest, and stops at the first that
// succeeds. When all fail, the error is that of the last attempt.
Status acquire_credentials(CredOwner& cred) {
  TimeStamp expiry;
  // With manual validation Schannel does not judge the server certificate itself, so start_tls has
  // to call verify_certificate before the connection is used. No client certificate is picked by
  // default.
  const DWORD flags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  // Newer systems take SCH_CREDENTIALS with a list of disabled protocols ...
  TLS_PARAMETERS params{};
  // The field names what is disabled, so the inverted mask leaves just TLS 1.2 and 1.3 for the
  // client side.
  params.grbitDisabledProtocols = static_cast<DWORD>(~(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT));
  SCH_CREDENTIALS sch{};
  sch.dwVersion = SCH_CREDENTIALS_VERSION;
  sch.dwFlags = flags;
  sch.cTlsParameters = 1;
  sch.pTlsParameters = &params;
  SECURITY_STATUS st = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                                 nullptr, &sch, nullptr, nullptr, &cred.h, &expiry);
  if (st == SEC_E_OK) {
    cred.valid = true;
    return {};
  }
  // ... older ones the classic structure with the enabled protocols.
  for (DWORD protocols : {DWORD(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT), DWORD(SP_PROT_TLS1_2_CLIENT)}) {
    SCHANNEL_CRED old{};
    old.dwVersion = SCHANNEL_CRED_VERSION;
    old.dwFlags = flags;
    // The first round asks for TLS 1.2 and 1.3, the second for 1.2 alone, in case the system
    // refuses the 1.3 bit.
    old.grbitEnabledProtocols = protocols;
    st = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &old,
                                   nullptr, nullptr, &cred.h, &expiry);
    if (st == SEC_E_OK) {
      cred.valid = true;
      return {};
    }
  }
  return tls_error("credentials", st);
}

// The server certificate must chain to a trusted root, be good for server
// authentication and carry the name; revocation only from the system's cache.
Status verify_certificate(CtxtHandle& ctx, const std::wstring& name) {
  PCCERT_CONTEXT cert = nullptr;
  SECURITY_STATUS st = QueryContextAttributesW(&ctx, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert);
  if (st != SEC_E_OK || !cert) return tls_error("certificate: server sent none", st);
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The null time means now. The certificate's own store is passed along because it holds the
  // intermediates the server sent, which may be needed to reach a root.
  const BOOL built = CertGetCertificateChain(
      nullptr, cert, nullptr, cert->hCertStore, &para,
      CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY | CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &chain);
  // Read at once, because freeing the certificate could replace the thread's last error.
  const DWORD build_error = GetLastError();
  CertFreeCertificateContext(cert);
  if (!built || !chain) return tls_error("certificate chain", static_cast<SECURITY_STATUS>(build_error));

  SSL_EXTRA_CERT_CHAIN_POLICY_PARA extra{};
  extra.cbSize = sizeof extra;
  extra.dwAuthType = AUTHTYPE_SERVER;
  // This is what ties the certificate to the host: the SSL policy compares it with the names in
  // the certificate. The chain build above does not look at the name.
  extra.pwszServerName = const_cast<wchar_t*>(name.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  policy.pvExtraPolicyPara = &extra;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  const BOOL checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status);
  // Revocation that cannot be determined does not fail the check; every other
  // chain error does, also where a policy provider would let it pass.
  const DWORD unknown_revocation = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  // Copied out because the chain is freed before the value is tested.
  const DWORD chain_errors = chain->TrustStatus.dwErrorStatus;
  CertFreeCertificateChain(chain);
  if (!checked) return tls_error("certificate policy", static_cast<SECURITY_STATUS>(GetLastError()));
  // An error mask with only the two revocation bits becomes zero here and passes; one that also
  // has CERT_TRUST_IS_UNTRUSTED_ROOT is rejected. The policy's own code is reported when there is
  // one, else a code chosen from the chain bits.
  if (chain_errors & ~unknown_revocation) {
    const SECURITY_STATUS code = (chain_errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
                                     ? static_cast<SECURITY_STATUS>(CERT_E_UNTRUSTEDROOT)
                                     : static_cast<SECURITY_STATUS>(CERT_E_CHAINING);
    return tls_error("certificate rejected", status.dwError ? static_cast<SECURITY_STATUS>(status.dwError) : code);
  }
  // The policy can report undetermined revocation as an error of its own, so these three codes are
  // let through to match the rule for the chain. Anything else, such as a name mismatch, rejects
  // the certificate.
  if (status.dwError != 0 && !(status.dwError == static_cast<DWORD>(CERT_E_REVOCATION_FAILURE) ||
                               status.dwError == static_cast<DWORD>(CRYPT_E_REVOCATION_OFFLINE) ||
                               status.dwError == static_cast<DWORD>(CRYPT_E_NO_REVOCATION_CHECK)))
    return tls_error("certificate rejected", static_cast<SECURITY_STATUS>(status.dwError));
  return {};
}

}  // namespace

// Everything a TLS connection needs after the handshake. Received bytes go from the socket into
// cipher_in, are decrypted into plain_in and leave through read_some. Members are destroyed in
// reverse order, so the context is deleted before the credentials it was made from.
struct TlsState {
  CredOwner cred;
  CtxOwner ctx;
  // The server name, kept after the handshake because read_some passes it again when it handles
  // post-handshake messages.
  std::wstring target;
  // Filled in once the handshake is done; queue takes the header, trailer and largest message size
  // from it.
  SecPkgContext_StreamSizes sizes{};
  std::string cipher_in;   // received, not yet decrypted
  std::string plain_in;    // decrypted, not yet handed out
  // Offset of the first byte in plain_in not yet handed out; it returns to 0 when the buffer is
  // emptied.
  std::size_t plain_pos = 0;
  bool closed = false;     // close_notify received
  bool broken = false;     // encryption failed; nothing more can be sent
};

Conn::Conn(Socket s) : sock_(std::move(s)) {}
Conn::Conn(Conn&&) noexcept = default;
Conn& Conn::operator=(Conn&&) noexcept = default;
// The move operations and the destructor are defaulted below TlsState because destroying what tls_
// owns needs the complete type.
Conn::~Conn() = default;

// The flag is set only after the socket has really changed mode; raw_recv and raw_send use it to
// decide whether to wait before a call or after a would-block.
Status Conn::set_nonblocking() {
  u_long on = 1;
  if (ioctlsocket(sock_.get(), FIONBIO, &on) != 0) return wsa_error("non-blocking mode", WSAGetLastError());
  nonblocking_ = true;
  return {};
}

// Returns the bytes received, 0 when the peer has closed its side. With a deadline it waits for
// data until then. Without one, a blocking socket simply blocks and a non-blocking one returns the
// would-block error to the caller.
Result<std::size_t> Conn::raw_recv(char* buf, std::size_t n, Deadline deadline) {
  // A blocking socket would not return at the deadline: it waits first.
  if (deadline && !nonblocking_) {
    VV_TRY_LET(ready, wait_socket(sock_.get(), false, deadline));
    if (!ready.value()) return timeout_error("receive");
  }
  for (;;) {
    // The cap of 1 MiB keeps the length within int whatever n is; a shorter read is fine for the
    // callers.
    const int got = recv(sock_.get(), buf, static_cast<int>(std::min<std::size_t>(n, 1 << 20)), 0);
    if (got != SOCKET_ERROR) return static_cast<std::size_t>(got);
    const int err = WSAGetLastError();
    if (err == WSAETIMEDOUT) return timeout_error("receive");
    if (err != WSAEWOULDBLOCK || !deadline || !nonblocking_) return wsa_error("receive", err);
    VV_TRY_LET(ready, wait_socket(sock_.get(), false, deadline));
    if (!ready.value()) return timeout_error("receive");
  }
}

// Sends all of data or fails. *sent is kept up to date on failure too, so that callers can drop
// exactly the bytes that went out and keep the rest.
Status Conn::raw_send(std::string_view data, Deadline deadline, std::size_t* sent) {
  *sent = 0;
  // A blocking socket with a deadline must be seen writable before each send, as the call itself
  // knows no deadline. A non-blocking one sends at once and waits only after a would-block.
  bool wait_first = deadline && !nonblocking_;
  while (*sent < data.size()) {
    if (wait_first) {
      VV_TRY_LET(ready, wait_socket(sock_.get(), true, deadline));
      if (!ready.value()) return timeout_error("send");
    }
    wait_first = deadline && !nonblocking_;
    const int n = send(sock_.get(), data.data() + *sent, static_cast<int>(std::min<std::size_t>(data.size() - *sent, 1 << 20)), 0);
    if (n == SOCKET_ERROR) {
      const int err = WSAGetLastError();
      if (err == WSAETIMEDOUT) return timeout_error("send");
      if (err == WSAEWOULDBLOCK && deadline && nonblocking_) {
        wait_first = true;
        continue;
      }
      return wsa_error("send", err);
    }
    *sent += static_cast<std::size_t>(n);
  }
  return {};
}

// Runs the handshake, checks the certificate and only then stores the state in tls_. Until that
// move the object still counts as plain, so a failure at any step never leaves a half-made TLS
// state behind.
Status Conn::start_tls(const std::string& server_name, Deadline deadline) {
  auto tls = std::make_unique<TlsState>();
  if (auto st = acquire_credentials(tls->cred); !st) return st;
  tls->target = widen(server_name);
  const DWORD req = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                    ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
  std::string in;
  bool first = true;
  for (;;) {
    // The second buffer starts empty; Schannel turns it into SECBUFFER_EXTRA when it did not use
    // all of the input.
    SecBuffer in_bufs[2] = {{static_cast<unsigned long>(in.size()), SECBUFFER_TOKEN, in.data()},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in_bufs};
    SecBuffer out_buf{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc out_desc{SECBUFFER_VERSION, 1, &out_buf};
    unsigned long attrs = 0;
    SECURITY_STATUS st = InitializeSecurityContextW(
        &tls->cred.h, first ? nullptr : &tls->ctx.h, tls->target.data(), req, 0, 0, first ? nullptr : &in_desc, 0,
        first ? &tls->ctx.h : nullptr, &out_desc, &attrs, nullptr);
    // The first call makes the context only when it succeeds; a failed one leaves nothing to delete.
    if (first && st >= 0) tls->ctx.valid = true;
    first = false;
    // Only part of a message has arrived and nothing was consumed, so the bytes in the buffer stay
    // and the next ones are appended before the same call is repeated.
    if (st == SEC_E_INCOMPLETE_MESSAGE) {
      if (out_buf.pvBuffer) FreeContextBuffer(out_buf.pvBuffer);
      if (in.size() > kMaxCipherBuffer) return tls_error("handshake", SEC_E_ILLEGAL_MESSAGE);
      char buf[16384];
      auto got = raw_recv(buf, sizeof buf, deadline);
      if (!got) return Error{"TLS handshake: " + got.error().message, std::nullopt, 0, got.error().sys_code};
      if (got.value() == 0) return make_error("TLS handshake: the server closed the connection");
      in.append(buf, got.value());
      continue;
    }
    // Sent before the status is judged: with ISC_REQ_EXTENDED_ERROR a failed step can also produce
    // a token, the alert that tells the server why.
    if (out_buf.cbBuffer && out_buf.pvBuffer) {
      std::size_t sent = 0;
      auto sst = raw_send(std::string_view(static_cast<char*>(out_buf.pvBuffer), out_buf.cbBuffer), deadline, &sent);
      FreeContextBuffer(out_buf.pvBuffer);
      if (!sst) return Error{"TLS handshake: " + sst.error().message, std::nullopt, 0, sst.error().sys_code};
    } else if (out_buf.pvBuffer) {
      FreeContextBuffer(out_buf.pvBuffer);
    }
    if (st != SEC_E_OK && st != SEC_I_CONTINUE_NEEDED && st != SEC_I_INCOMPLETE_CREDENTIALS)
      return tls_error("handshake failed", st);
    // The extra count refers to the end of the input. With 1000 bytes in and 200 extra, the last
    // 200 are kept, from offset 800.
    if (in_bufs[1].BufferType == SECBUFFER_EXTRA && in_bufs[1].cbBuffer > 0)
      in = in.substr(in.size() - in_bufs[1].cbBuffer);
    else
      in.clear();
    if (st == SEC_E_OK) break;
    // The leftover may already hold the next message, so it is tried before receiving; otherwise
    // we could wait for bytes that are already here.
    if (st == SEC_I_CONTINUE_NEEDED && !in.empty()) continue;
    if (st == SEC_I_INCOMPLETE_CREDENTIALS) continue;
    char buf[16384];
    auto got = raw_recv(buf, sizeof buf, deadline);
    if (!got) return Error{"TLS handshake: " + got.error().message, std::nullopt, 0, got.error().sys_code};
    if (got.value() == 0) return make_error("TLS handshake: the server closed the connection");
    in.append(buf, got.value());
  }
  // Comes before tls_ is set, so no application data can be encrypted for a server whose
  // certificate was refused.
  if (auto st = verify_certificate(tls->ctx.h, tls->target); !st) return st;
  SECURITY_STATUS st = QueryContextAttributesW(&tls->ctx.h, SECPKG_ATTR_STREAM_SIZES, &tls->sizes);
  if (st != SEC_E_OK) return tls_error("stream sizes", st);
  // Bytes left after the last handshake message are the start of the record stream and must be
  // kept for read_some.
  tls->cipher_in = std::move(in);
  tls_ = std::move(tls);
  return {};
}

// Also true for an encrypted record that is only partly here. These bytes have left the socket, so
// polling it would not reveal them.
bool Conn::has_buffered_input() const {
  return tls_ && (tls_->plain_pos < tls_->plain_in.size() || !tls_->cipher_in.empty());
}

// Hands out decrypted bytes first, then decrypts what is buffered, and receives only when neither
// gives anything. A call may return fewer than n bytes; for a non-zero n, 0 means the end of the
// stream.
Result<std::size_t> Conn::read_some(char* buf, std::size_t n, Deadline deadline) {
  if (!tls_) return raw_recv(buf, n, deadline);
  TlsState& t = *tls_;
  for (;;) {
    if (t.plain_pos < t.plain_in.size()) {
      const std::size_t k = std::min(n, t.plain_in.size() - t.plain_pos);
      std::memcpy(buf, t.plain_in.data() + t.plain_pos, k);
      t.plain_pos += k;
      if (t.plain_pos == t.plain_in.size()) {
        t.plain_in.clear();
        t.plain_pos = 0;
      }
      return k;
    }
    // Tested after the plain buffer, so data decrypted before the close is still delivered.
    if (t.closed) return std::size_t{0};
    if (!t.cipher_in.empty()) {
      // DecryptMessage works in place and needs one data buffer plus three empty ones, in which it
      // describes the header, the plain text, the trailer and any extra bytes.
      SecBuffer bufs[4] = {{static_cast<unsigned long>(t.cipher_in.size()), SECBUFFER_DATA, t.cipher_in.data()},
                           {0, SECBUFFER_EMPTY, nullptr},
                           {0, SECBUFFER_EMPTY, nullptr},
                           {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc desc{SECBUFFER_VERSION, 4, bufs};
      const SECURITY_STATUS st = DecryptMessage(&t.ctx.h, &desc, 0, nullptr);
      if (st == SEC_E_OK || st == SEC_I_RENEGOTIATE || st == SEC_I_CONTEXT_EXPIRED) {
        // The result buffers point into cipher_in, so plain text and leftovers are copied out
        // before cipher_in is replaced.
        std::string extra;
        for (auto& b : bufs) {
          if (b.BufferType == SECBUFFER_DATA && b.cbBuffer) t.plain_in.append(static_cast<char*>(b.pvBuffer), b.cbBuffer);
          if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer) extra.assign(static_cast<char*>(b.pvBuffer), b.cbBuffer);
        }
        t.cipher_in = std::move(extra);
        if (st == SEC_I_CONTEXT_EXPIRED) t.closed = true;
        if (st == SEC_I_RENEGOTIATE) {
          // TLS 1.3 post-handshake messages (session tickets) go back through the handshake call.
          SecBuffer in_bufs[2] = {{static_cast<unsigned long>(t.cipher_in.size()), SECBUFFER_TOKEN, t.cipher_in.data()},
                                  {0, SECBUFFER_EMPTY, nullptr}};
          SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in_bufs};
          SecBuffer out_buf{0, SECBUFFER_TOKEN, nullptr};
          SecBufferDesc out_desc{SECBUFFER_VERSION, 1, &out_buf};
          unsigned long attrs = 0;
          const DWORD req = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                            ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
          const SECURITY_STATUS rs = InitializeSecurityContextW(&t.cred.h, &t.ctx.h, t.target.data(), req, 0, 0,
                                                                &in_desc, 0, nullptr, &out_desc, &attrs, nullptr);
          // The reply joins the outgoing bytes in order: what a non-blocking
          // socket does not take now goes with the next flush.
          if (out_buf.pvBuffer) {
            if (out_buf.cbBuffer) out_.append(static_cast<char*>(out_buf.pvBuffer), out_buf.cbBuffer);
            FreeContextBuffer(out_buf.pvBuffer);
          }
          if (rs != SEC_E_OK && rs != SEC_I_CONTINUE_NEEDED) return tls_error("renegotiation", rs);
          if (!out_.empty()) {
            std::size_t sent = 0;
            Status sst = raw_send(out_, deadline, &sent);
            // Exactly the sent bytes are dropped, even after an error, so a later flush neither
            // repeats nor skips any. A would-block is no failure here, as the rest stays queued.
            out_.erase(0, sent);
            sent_total_ += sent;
            if (!sst && !is_would_block(sst.error())) return std::move(sst).error();
          }
          if (in_bufs[1].BufferType == SECBUFFER_EXTRA && in_bufs[1].cbBuffer)
            t.cipher_in = t.cipher_in.substr(t.cipher_in.size() - in_bufs[1].cbBuffer);
          else
            t.cipher_in.clear();
        }
        // Goes round again instead of returning, because a record may carry no plain text and a
        // result of 0 would look like the end of the stream.
        continue;
      }
      if (st != SEC_E_INCOMPLETE_MESSAGE) return tls_error("decrypt", st);
    }
    if (t.cipher_in.size() > kMaxCipherBuffer) return tls_error("decrypt", SEC_E_ILLEGAL_MESSAGE);
    char tmp[32768];
    auto got = raw_recv(tmp, sizeof tmp, deadline);
    if (!got) return got;
    if (got.value() == 0) {
      // A peer that closes without close_notify mid-record has cut the stream.
      if (!t.cipher_in.empty()) return make_error("TLS stream truncated");
      return std::size_t{0};
    }
    t.cipher_in.append(tmp, got.value());
  }
}

// Only appends to out_, encrypted when TLS is on; nothing reaches the socket until flush. Records
// must go out in the order they were encrypted, since TLS numbers them.
void Conn::queue(std::string_view data) {
  if (!tls_) {
    out_.append(data);
    return;
  }
  const auto& z = tls_->sizes;
  while (!data.empty()) {
    // With a maximum of 16384 bytes, 40000 bytes become records of 16384, 16384 and 7232.
    const std::size_t k = std::min<std::size_t>(data.size(), z.cbMaximumMessage);
    std::string rec(z.cbHeader + k + z.cbTrailer, '\0');
    // The payload is copied between room for header and trailer because EncryptMessage encrypts in
    // place; the caller's data stays unchanged.
    std::memcpy(rec.data() + z.cbHeader, data.data(), k);
    SecBuffer bufs[4] = {{z.cbHeader, SECBUFFER_STREAM_HEADER, rec.data()},
                         {static_cast<unsigned long>(k), SECBUFFER_DATA, rec.data() + z.cbHeader},
                         {z.cbTrailer, SECBUFFER_STREAM_TRAILER, rec.data() + z.cbHeader + k},
                         {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, bufs};
    // There is no return value here, so the failure is remembered in broken and every later flush
    // reports it. The queued bytes are dropped.
    if (EncryptMessage(&tls_->ctx.h, 0, &desc, 0) != SEC_E_OK) {
      out_.clear();
      tls_->broken = true;
      return;
    }
    // The sizes are taken from the buffers after the call, as the trailer really written can be
    // shorter than cbTrailer.
    out_.append(rec.data(), bufs[0].cbBuffer + bufs[1].cbBuffer + bufs[2].cbBuffer);
    data.remove_prefix(k);
  }
}

// On a timeout or would-block the unsent rest stays at the front of out_, and a later call goes on
// from there.
Status Conn::flush(Deadline deadline) {
  if (tls_ && tls_->broken) return make_error("TLS encrypt failed");
  std::size_t sent = 0;
  Status st = raw_send(out_, deadline, &sent);
  wipe(out_.data(), sent);  // a request body may carry a password; the sent bytes are not kept
  out_.erase(0, sent);
  sent_total_ += sent;
  return st;
}

Status Conn::write_all(std::string_view data, Deadline deadline) {
  // Small data goes the queued way, whose sent bytes are wiped (it may carry a token).
  if (data.size() < 64 * 1024) {
    queue(data);
    return flush(deadline);
  }
  // Earlier queued bytes must leave first, or the large data would overtake them.
  if (auto st = flush(deadline); !st) return st;
  if (!tls_) {
    std::size_t sent = 0;
    return raw_send(data, deadline, &sent);
  }
  // Slices keep the encrypted copy small whatever the size of the data.
  constexpr std::size_t kSlice = 256 * 1024;
  // For 600 KiB the slices are 256, 256 and 88 KiB; substr shortens the last one. Each is flushed
  // before the next is encrypted.
  for (std::size_t at = 0; at < data.size(); at += kSlice) {
    queue(data.substr(at, kSlice));
    if (auto st = flush(deadline); !st) return st;
  }
  return {};
}

// Tells whether a connection at rest can be used again. The poll has a zero timeout, so it does
// not wait; a poll error also gives false, since only a count of 0 passes.
bool Conn::idle_and_open() {
  if (has_buffered_input()) return false;
  WSAPOLLFD p{};
  p.fd = sock_.get();
  p.events = POLLRDNORM;
  const int rc = WSAPoll(&p, 1, 0);
  return rc == 0;  // readable means closed or unexpected bytes
}

}  // namespace vv::net
