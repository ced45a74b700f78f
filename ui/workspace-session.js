'use strict';

// The signed-in workspace's session: its counter, its document and the way
// the document is loaded and saved. (Placeholder: minimal load and save.)

let workspaceSession = 0;
let workspaceReady = false;
let db = defaults();

async function loadWorkspace() {
  const session = workspaceSession;
  const loaded = window.desktop ? await window.desktop.load() : null;
  if (session !== workspaceSession) return;
  db = loaded || defaults();
  workspaceReady = true;
  render();
}

async function persist(next) {
  if (!workspaceReady) return false;
  const session = workspaceSession;
  try {
    if (window.desktop) await window.desktop.save(next);
  } catch {
    return false;
  }
  if (session !== workspaceSession || !workspaceReady) return false;
  db = next;
  return true;
}

function endWorkspaceSession() {
  workspaceSession += 1;
  workspaceReady = false;
  canChangeWorkspacePassword = false;
  db = null;
  page = 'Overview';
  document.getElementById('content').replaceChildren();
}
