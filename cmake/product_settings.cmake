# Product constants left to the build. The values below are placeholders: a
# shipped build sets the service's own values with -D.
set(VV_DEFAULT_SERVER_HOST "streznik.velostran.invalid" CACHE STRING "host name of the service's default server (placeholder)")
set(VV_LAN_ADDRESS "10.255.255.1" CACHE STRING "address of the service on the customer LAN (placeholder)")
set(VV_WEB_FALLBACK_HOST "splet.velostran.invalid" CACHE STRING "host of the web fall-back pages (placeholder)")
set(VV_PACKAGE_PUBLIC_KEY "" CACHE STRING "package-signing public key, base64 SubjectPublicKeyInfo (empty: no update verifies)")
set(VV_TESSOL_URL "https://kamere.velostran.invalid/" CACHE STRING "start address of the camera portal; its sign-in links must be on the same host (placeholder)")
set(VV_STUN_HOST "stun.velostran.invalid" CACHE STRING "host name of the public STUN server the direct path asks for its outside address, UDP port 19302 (placeholder)")
