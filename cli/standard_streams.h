#pragma once
// "-" for a file: an input read from standard input, an output written to standard output. The
// engine seeks in what it reads and writes, so both pass through files of the run's own folder.

#include <QString>

class RunFolder;

// Where the files standing for the streams are made: the run's folder, removed when it ends (and
// made, if it is made when needed, only once a stream needs a file).
void use_stream_folder(const RunFolder& folder);

// `word` itself, or for "-" a file holding all of standard input, read the first time it is
// asked for (the same file every time after). Throws engine::Error when it cannot be read.
QString input_file(const QString& word);

// `word` itself, or for "-" the file standing for standard output, copied there by
// deliver_standard_output() once the command has written it whole and checked.
QString output_file(const QString& word);

// The last word given to output_file(): the command's output as the user named it, or nothing.
QString output_named();

// Whether standard input holds a document rather than what a person types.
bool standard_input_taken();

// Copies the file written for "-o -" to standard output, if any. Throws engine::Error when
// standard output takes it not.
void deliver_standard_output();
