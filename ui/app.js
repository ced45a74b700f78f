'use strict';

// Marks the workspace as ready once the page has loaded.
document.addEventListener('DOMContentLoaded', () => {
  const app = document.getElementById('app');
  if (app) app.dataset.ready = 'true';
});
