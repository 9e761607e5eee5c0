#!/usr/bin/env bash
# Fuzzes the exchange trade file readers with libFuzzer (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer), each reader for a while, starting from the
# reader tests' fixture files. Not part of scripts/test.
#
#   tests/fuzz/run-fuzz.sh [seconds per reader] [reader ...]
#
# Builds in build-fuzz/ (FUZZ_BUILD sets another folder), two jobs at a time.
# Each reader's corpus also gets a seed with fields longer than a line may be.
# Findings (crashing or hanging inputs) are left in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-180}
shift || true
readers=("$@")
if [ ${#readers[@]} -eq 0 ]; then
  readers=(FOimportFTP FOimportFTP_New mcximportCSV mcximportCSV_New USEimportOld USEimportCSV BSEImport BSEimportCSV
           MSE_CDS_TRD_MCX FOimportPS03 NSENOTISImport VANWEBImport NSEImportTR01 NSEIMPORTTR01_New
           NSEIMPORTTR01_New_MCX NSEIMPORTTR01_New_BSE NCLIMPORTTR01_2_New NCLIMPORTTR01_2_New_BSE NCLIMPORTTR01_2_New_MCX
           NCLIMPORT BSEIMPORTTRCM_BSE ICCL_BFX_TR02
           mcximportTXT ODIN_mcximportTXT TWS_mcximportTXT
           MCXIMPORTTXT_GREEK mcximportCSV_NewGreek USEimportTXT USEimportOMNI USEimport_Manual USE_NOW torvin torvin_BSE
           torvin_USE BONIMP_BSE
           QTImport FOimportTXT FOimportTXT_Now
           FOimportTXT_Notis FOimport_FastTrd FOimport_Greek FOimport_vantel MCXIMPORT_VANTEL fynmnul)
fi

if ! command -v clang++ >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y clang
fi

build=${FUZZ_BUILD:-$root/build-fuzz}
flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j2 --target fuzz_readers

fixtures=$root/tests/fixtures/tradeimport
seed_of() {
  case "$1" in
    FOimportFTP*) echo X_15122026_90871.TXT ;;
    mcximportCSV_NewGreek | MCXIMPORTTXT_GREEK) echo Greek_MCX_15122026.txt ;;
    mcximportCSV*) echo Trd20261215.Csv ;;
    *mcximportTXT) echo Trade_MCX_15122026.txt ;;
    USEimportTXT) echo USE_TRADE_15122026.txt ;;
    USEimportOMNI) echo OMNI_15122026.txt ;;
    USEimport_Manual) echo MANUAL_15122026.csv ;;
    USE_NOW) echo NOW_15122026.txt ;;
    USEimport*) echo use_15122026.txt ;;
    BSEImport | BSEimportCSV) echo bse_15122026.csv ;;
    torvin) echo KEX_NSE_15122026.csv ;;
    torvin_BSE) echo KEX_BSE_15122026.csv ;;
    torvin_USE) echo KEX_SGX_15122026.csv ;;
    BONIMP_BSE) echo US_15122026.csv ;;
    BSE*) echo bse_15122026.csv ;;
    MSE_CDS_TRD_MCX) echo MSE_CDS_TRD_MCX_15122026.csv ;;
    FOimportPS03) echo PS03_15122026.csv ;;
    NSENOTISImport) echo NOTIS_15122026.csv ;;
    VANWEBImport) echo VANWEB_15122026.csv ;;
    NSEImportTR01 | NSEIMPORTTR01_New*) echo NSE_TR01_15122026.csv ;;
    NCLIMPORTTR01_2_New) echo NCL_TR01_15122026.csv ;;
    NCLIMPORTTR01_2_New_*) echo NCL_TR01_BSE_15122026.csv ;;
    NCLIMPORT) echo NCL_15122026.csv ;;
    BSEIMPORTTRCM_BSE) echo TRCM_15122026.csv ;;
    ICCL_BFX_TR02) echo ICCL_BFX_TR02_15122026.csv ;;
    QTImport) echo QT_15122026.csv ;;
    FOimportTXT) echo Trade_15122026.txt ;;
    FOimportTXT_Now) echo NSENOW_15122026.txt ;;
    FOimportTXT_Notis) echo NOTISTXT_15122026.txt ;;
    FOimport_FastTrd) echo FASTTRD_15122026.txt ;;
    FOimport_Greek) echo GREEK_15122026.txt ;;
    FOimport_vantel) echo VANTEL_15122026.txt ;;
    MCXIMPORT_VANTEL) echo MCXVANTEL_15122026.txt ;;
    fynmnul) echo FYNMNUL_15122026.csv ;;
  esac
}

# A seed with long fields: the fixture's records, then its first record again
# with one field of 70,000 characters (longer than a line may be) and one with
# a field of 60,000 (a line just within the limit). A reader must pass over
# either in time linear in its length.
long_seed() {
  local fixture=$1 out=$2 first
  first=$(grep -m1 -v '^"' "$fixture")
  {
    cat "$fixture"
    awk -F, -v OFS=, -v f="$(head -c 70000 /dev/zero | tr '\0' 9)" '{ $3 = f; print }' <<<"$first"
    awk -F, -v OFS=, -v f="$(head -c 60000 /dev/zero | tr '\0' 7)" '{ $15 = f; print }' <<<"$first"
  } >"$out"
}

mkdir -p "$build/findings"
status=0
for reader in "${readers[@]}"; do
  corpus=$build/corpus/$reader
  mkdir -p "$corpus"
  cp -n "$fixtures/$(seed_of "$reader")" "$corpus/" 2>/dev/null || true
  long_seed "$fixtures/$(seed_of "$reader")" "$corpus/long-fields-$(seed_of "$reader")"
  echo "== $reader ($seconds s)"
  if ! ASAN_OPTIONS=detect_leaks=0 FUZZ_READER=$reader QT_QPA_PLATFORM=offscreen \
       "$build/tests/fuzz/fuzz_readers" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=196608 -artifact_prefix="$build/findings/$reader-" -print_final_stats=1; then
    status=1
  fi
done
exit $status
