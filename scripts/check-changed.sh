#!/usr/bin/env bash
# The quick stage before the build: clang-format, cppcheck and shellcheck on the files that
# changed. "Changed" is against the merge base with main (origin/main in a clone), or, on main
# itself and in a shallow clone without that history, against the last commit's parent; in a
# clone of one commit, the files of that commit. Changes not yet committed count too.
#   scripts/check-changed.sh [BASE]     (BASE: any commit to compare with instead)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-changed: not a git working copy, nothing to compare; skipped"
  exit 0
fi

head=$(git rev-parse HEAD)
base=${1:-}
if [ -z "$base" ]; then
  for ref in origin/main main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      mb=$(git merge-base HEAD "$ref" 2>/dev/null || true)
      if [ -n "$mb" ] && [ "$mb" != "$head" ]; then
        base=$mb
        break
      fi
    fi
  done
fi
if [ -z "$base" ]; then
  base=$(git rev-parse -q --verify "HEAD~1^{commit}" 2>/dev/null || true)
fi

{
  if [ -n "$base" ]; then
    git diff --name-only --diff-filter=ACMR "$base"
  else
    git diff-tree --no-commit-id --name-only --diff-filter=ACMR -r --root HEAD
    git diff --name-only --diff-filter=ACMR HEAD
  fi
  git ls-files --others --exclude-standard
} | sort -u >"${TMPDIR:-/tmp}/kelvara-changed.$$"
mapfile -t changed <"${TMPDIR:-/tmp}/kelvara-changed.$$"
rm -f "${TMPDIR:-/tmp}/kelvara-changed.$$"

cxx=()
sources=()
shells=()
for f in "${changed[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    *.cpp | *.h)
      cxx+=("$f")
      [[ "$f" == *.cpp ]] && sources+=("$f")
      ;;
    *.sh | .ci/*) shells+=("$f") ;;
  esac
done
echo "check-changed: against ${base:-the last commit}: ${#cxx[@]} C++ files, ${#shells[@]} scripts"

status=0
if [ ${#cxx[@]} -gt 0 ]; then
  clang-format --dry-run --Werror "${cxx[@]}" || status=1
fi
if [ ${#sources[@]} -gt 0 ]; then
  cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr --quiet \
    --std=c++20 --language=c++ --library=googletest --library=qt -I . -D__GNUC__ "${sources[@]}" ||
    status=1
fi
if [ ${#shells[@]} -gt 0 ]; then
  shellcheck "${shells[@]}" || status=1
fi
[ $status -eq 0 ] && echo "check-changed: clean"
exit $status
