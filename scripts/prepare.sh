# Sourced by test.sh and run.sh: installs what is missing, builds, makes the test
# certificate authority and loads the Wine helpers. Sets root and build.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VV_ROOT="$root"
build="${VV_BUILD:-$root/build}"
bash "$root/scripts/install-deps.sh"
# Warnings are errors here, so the tree stays warning-free.
VV_WERROR=1 VV_BUILD="$build" bash "$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
/usr/bin/python3 "$root/tests/server/make_testca.py" "$build/testca"
if [ -f "$build/testca/ca.pem" ]; then export VV_TEST_CA="$build/testca/ca.pem"; fi
