"""Update packages signed with the tests' own key (build/testkey/private.pem).

build_package gives the ZIP bytes and the server's package record; the modes break
one thing each, as the console must refuse them.
"""
import base64
import hashlib
import io
import json
import uuid
import zipfile

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec

MANIFEST = "ruvediradoruz-package.json"
PROGRAM = "VelostranVuvi.Admin.exe"


def load_key(pem_path):
    with open(pem_path, "rb") as f:
        return serialization.load_pem_private_key(f.read(), password=None)


def package_zip(program, version, manifest=None):
    fields = {"architecture": "x64", "executable": PROGRAM, "format": "ruvediradoruz-console-vomb-v1",
              "version": version}
    fields.update(manifest or {})
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(MANIFEST, json.dumps(fields))
        z.writestr(PROGRAM, program)
    return out.getvalue()


def build_package(key, program, version, mode="ok"):
    """(zip bytes to serve, package record). Modes: ok, tampered, bad-manifest, bad-signature, long, short."""
    data = package_zip(program, version, {"version": version + ".0"} if mode == "bad-manifest" else None)
    digest = hashlib.sha256(data).hexdigest()
    signed = data if mode != "bad-signature" else data + b"x"
    signature = base64.b64encode(key.sign(signed, ec.ECDSA(hashes.SHA256()))).decode()
    record = {"id": str(uuid.uuid4()), "version": version, "sizeBytes": len(data), "sha256": digest,
              "signature": signature}
    if mode == "tampered":
        data = data[:-30] + bytes([data[-30] ^ 1]) + data[-29:]
    elif mode == "long":
        data = data + b"\0"
    elif mode == "short":
        data = data[:-1]
    return data, record


def compact(record):
    return json.dumps(record, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
