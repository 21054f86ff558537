#!/bin/sh
# Starts or resumes the Part(8), k = 4 census in this folder from its journal.
exec "$(dirname "$0")/../census-run.sh" 8 4 "$(dirname "$0")"
