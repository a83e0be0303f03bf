# Mbed TLS (DTLS) and usrsctp (SCTP over DTLS), cross-built for MinGW from the
# Debian source packages that scripts/third-party.sh fetched, checked and
# unpacked into build/third_party/src. Built once into build/third_party and
# kept there; nothing of them is in the repository.
include(ExternalProject)

set(VV_TP ${CMAKE_BINARY_DIR}/third_party)
set(VV_TP_PREFIX ${VV_TP}/install)
set(VV_MBEDTLS_SRC ${VV_TP}/src/mbedtls-2.28.3)
set(VV_USRSCTP_SRC ${VV_TP}/src/libusrsctp-0.9.5.0)
foreach(src ${VV_MBEDTLS_SRC} ${VV_USRSCTP_SRC})
  if(NOT EXISTS ${src}/CMakeLists.txt)
    message(FATAL_ERROR "${src} is missing: run scripts/third-party.sh (scripts/build.sh does)")
  endif()
endforeach()
file(MAKE_DIRECTORY ${VV_TP_PREFIX}/include)

set(tp_args
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=${VV_TP_PREFIX}
  -DCMAKE_INSTALL_LIBDIR=lib
  -DCMAKE_POLICY_DEFAULT_CMP0069=NEW
  "-DCMAKE_C_FLAGS=-w -ffile-prefix-map=${VV_TP}/=")
if(CMAKE_C_COMPILER_LAUNCHER)
  list(APPEND tp_args -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
elseif(DEFINED ENV{CMAKE_C_COMPILER_LAUNCHER})
  list(APPEND tp_args -DCMAKE_C_COMPILER_LAUNCHER=$ENV{CMAKE_C_COMPILER_LAUNCHER})
endif()

ExternalProject_Add(tp_mbedtls
  SOURCE_DIR ${VV_MBEDTLS_SRC}
  BINARY_DIR ${VV_TP}/build/mbedtls
  STAMP_DIR ${VV_TP}/stamp/mbedtls
  INSTALL_DIR ${VV_TP_PREFIX}
  DOWNLOAD_COMMAND "" UPDATE_COMMAND "" PATCH_COMMAND ""
  CMAKE_ARGS ${tp_args} -DENABLE_TESTING=OFF -DENABLE_PROGRAMS=OFF -DMBEDTLS_FATAL_WARNINGS=OFF
    -DUSE_STATIC_MBEDTLS_LIBRARY=ON -DUSE_SHARED_MBEDTLS_LIBRARY=OFF -DINSTALL_MBEDTLS_HEADERS=ON
  BUILD_BYPRODUCTS ${VV_TP_PREFIX}/lib/libmbedtls.a ${VV_TP_PREFIX}/lib/libmbedx509.a ${VV_TP_PREFIX}/lib/libmbedcrypto.a)

# Only the AF_CONN transport: no IPv4/IPv6 sockets of its own; we feed it.
ExternalProject_Add(tp_usrsctp
  SOURCE_DIR ${VV_USRSCTP_SRC}
  BINARY_DIR ${VV_TP}/build/usrsctp
  STAMP_DIR ${VV_TP}/stamp/usrsctp
  INSTALL_DIR ${VV_TP_PREFIX}
  DOWNLOAD_COMMAND "" UPDATE_COMMAND "" PATCH_COMMAND ""
  CMAKE_ARGS ${tp_args} -Dsctp_werror=OFF -Dsctp_build_programs=OFF -Dsctp_debug=OFF
    -Dsctp_inet=OFF -Dsctp_inet6=OFF -Dsctp_build_shared_lib=OFF
  BUILD_BYPRODUCTS ${VV_TP_PREFIX}/lib/libusrsctp.a)

function(vv_imported name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${VV_TP_PREFIX}/lib/${file})
  target_include_directories(${name} SYSTEM INTERFACE ${VV_TP_PREFIX}/include)
endfunction()
vv_imported(tp_mbedcrypto libmbedcrypto.a)
vv_imported(tp_mbedx509 libmbedx509.a)
vv_imported(tp_mbedtls_ssl libmbedtls.a)
add_dependencies(tp_mbedcrypto tp_mbedtls)
add_dependencies(tp_mbedx509 tp_mbedtls)
add_dependencies(tp_mbedtls_ssl tp_mbedtls)
add_library(vv_ext_mbedtls INTERFACE)
target_link_libraries(vv_ext_mbedtls INTERFACE tp_mbedtls_ssl tp_mbedx509 tp_mbedcrypto advapi32 ws2_32)

vv_imported(tp_usrsctp_lib libusrsctp.a)
add_dependencies(tp_usrsctp_lib tp_usrsctp)
add_library(vv_ext_usrsctp INTERFACE)
target_link_libraries(vv_ext_usrsctp INTERFACE tp_usrsctp_lib ws2_32 iphlpapi)
