package org.kestrel.maven;

import java.time.OffsetDateTime;
import java.time.format.DateTimeParseException;

import org.apache.maven.plugin.MojoFailureException;

/** The project's {@code project.build.outputTimestamp} as kestrel-wrap's source date. */
final class OutputTimestamp {
    private OutputTimestamp() {
    }

    /**
     * Whole seconds since 1970-01-01 UTC, or null where the project sets no
     * timestamp (empty, or one character, which Maven's own plugins read as
     * "none"). Maven writes it as seconds or as an ISO 8601 time with offset.
     */
    static String toEpochSeconds(String timestamp) throws MojoFailureException {
        if (timestamp == null || timestamp.trim().length() < 2) {
            return null;
        }
        String text = timestamp.trim();
        if (text.chars().allMatch(Character::isDigit)) {
            return text;
        }
        try {
            long seconds = OffsetDateTime.parse(text).toEpochSecond();
            if (seconds < 0) {
                throw new MojoFailureException("project.build.outputTimestamp: '" + text + "' lies before 1970");
            }
            return Long.toString(seconds);
        } catch (DateTimeParseException e) {
            throw new MojoFailureException("project.build.outputTimestamp: '" + text
                    + "' is neither seconds since 1970 nor an ISO 8601 time such as 2024-01-01T00:00:00Z");
        }
    }
}
