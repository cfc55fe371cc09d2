#!/bin/sh
# A Slurm array job over a list of PDFs: each task of the array takes its own slice of the list
# (one path a line) and runs one zelkora-pdf command on each file of it, the output named after
# the input in OUT_DIR. --skip-existing lets a task, or the whole array, run again after a failure
# redo only what is missing.
#
#   sbatch --array=0-9 scripts/slurm_array.sh LIST OUT_DIR COMMAND [OPTIONS...]
#   e.g.   sbatch --array=0-9 scripts/slurm_array.sh elenco.txt ruotati rotate --angle 90
#
# zelkora-pdf must be on the PATH of the nodes, and LIST and OUT_DIR on a file system they share.
# Run by hand, without Slurm, SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT say which slice.
#SBATCH --job-name=zelkora-pdf
#SBATCH --cpus-per-task=1
set -eu

if [ $# -lt 3 ]; then
    echo "uso: $0 ELENCO CARTELLA COMANDO [OPZIONI...]" >&2
    exit 2
fi
list=$1
out=$2
command=$3
shift 3

tasks=${SLURM_ARRAY_TASK_COUNT:-1}
task=$((${SLURM_ARRAY_TASK_ID:-0} - ${SLURM_ARRAY_TASK_MIN:-0}))
total=$(grep -c . "$list" || true)
per=$(((total + tasks - 1) / tasks))
first=$((task * per + 1))
last=$((first + per - 1))
mkdir -p "$out"

# Every file of the slice is tried; the task fails when one of them did.
grep . "$list" | sed -n "${first},${last}p" | {
    failed=0
    while IFS= read -r file; do
        zelkora-pdf "$command" "$file" "$@" -o "$out/$(basename "$file")" --skip-existing || failed=1
    done
    exit $failed
}
