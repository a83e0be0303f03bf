#!/usr/bin/env python3
"""Makes the test certificates into a folder: a test CA (trusted in the test Wine
prefix only), a server certificate for localhost, 127.0.0.1 and 127.0.0.2 signed
by it, and a second CA with its own server certificate that nothing trusts."""
import datetime
import ipaddress
import pathlib
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def full_width(cert):
    """Whether both halves of the ECDSA signature fill all 32 bytes: Wine's crypt32
    cannot verify a signature whose r or s begins with a zero byte."""
    r, s = decode_dss_signature(cert.signature)
    return r.bit_length() > 248 and s.bit_length() > 248


def signed(make):
    """The first certificate made whose signature Wine can verify (a few in a hundred are not)."""
    while True:
        key, cert = make()
        if full_width(cert):
            return key, cert


def make_ca(cn, now):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name(cn)).issuer_name(name(cn))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=3650))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                         content_commitment=False, key_encipherment=False,
                                         data_encipherment=False, key_agreement=False,
                                         encipher_only=False, decipher_only=False), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_leaf(ca_key, ca_cert, now):
    key = ec.generate_private_key(ec.SECP256R1())
    san = x509.SubjectAlternativeName([
        x509.DNSName("localhost"),
        x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
        x509.IPAddress(ipaddress.ip_address("127.0.0.2")),
    ])
    cert = (x509.CertificateBuilder().subject_name(name("localhost")).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=825))
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(san, critical=False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def write(path, key=None, cert=None):
    if cert is not None:
        path.with_suffix(".pem").write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    if key is not None:
        path.with_suffix(".key").write_bytes(key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))


def main():
    out = pathlib.Path(sys.argv[1])
    if (out / "ca.pem").exists():
        return
    out.mkdir(parents=True, exist_ok=True)
    now = datetime.datetime.now(datetime.timezone.utc)
    ca_key, ca = signed(lambda: make_ca("Velostran test CA", now))
    key, cert = signed(lambda: make_leaf(ca_key, ca, now))
    other_key, other = signed(lambda: make_ca("Untrusted test CA", now))
    okey, ocert = signed(lambda: make_leaf(other_key, other, now))
    write(out / "server", key, cert)
    write(out / "untrusted-server", okey, ocert)
    write(out / "untrusted-ca", None, other)
    tmp = out / "ca.tmp"
    tmp.write_bytes(ca.public_bytes(serialization.Encoding.PEM))
    tmp.replace(out / "ca.pem")  # last: its presence means the folder is complete


if __name__ == "__main__":
    main()
