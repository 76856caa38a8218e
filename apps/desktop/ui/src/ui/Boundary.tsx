import { Component, type ReactNode } from "react";
import { KIT } from "./texts";
import "./ui.css";

/** Keeps one screen's failure from taking the page down: a note in its place and a retry. */
export class Boundary extends Component<{ children: ReactNode; className?: string }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }
  override componentDidCatch(e: unknown): void {
    console.warn("a screen failed to draw", e instanceof Error ? e.message : e);
  }
  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className={this.props.className ?? "qw-failed"} role="alert">
        <p>{KIT.failed}</p>
        <button type="button" onClick={() => this.setState({ failed: false })}>
          {KIT.retry}
        </button>
      </div>
    );
  }
}
