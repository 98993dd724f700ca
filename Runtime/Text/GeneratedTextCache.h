#pragma once
// The cache of laid-out texts, which the text layout fills and which expires texts not requested
// for more than 5 frames. Dynamic fonts drop it whenever their glyph rectangles move.

// Deletes every cached text.
void FlushGeneratedTexts();
// Deletes the texts not requested for more than 5 frames (the player loop's text stage).
void ExpireGeneratedTexts();
