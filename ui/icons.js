'use strict';

// The workspace's line icons. (Placeholder: the drawings come next.)

function uiIcon(name) {
  return `<svg class="line-icon" viewBox="0 0 24 24" aria-hidden="true" data-icon="${name}"></svg>`;
}
